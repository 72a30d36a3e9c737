// Anchors of the host interfaces: their vtables and type information live in the host
// library, so that every module sees one type for each.
#include "host/BipedExport.h"
#include "host/HostApp.h"
#include "host/HostException.h"
#include "host/SceneNode.h"
#include "host/TransformController.h"
#include "host/UtilityPanel.h"

IControllerInterface::~IControllerInterface() = default;
ITransformController::~ITransformController() = default;
IBipedExport::~IBipedExport() = default;
ISceneNode::~ISceneNode() = default;
IHostApp::~IHostApp() = default;
IUtilityPanel::~IUtilityPanel() = default;
HostException::HostException(const std::string& what) : std::runtime_error(what) {}
HostException::~HostException() = default;
