// CMAXPluginClassDesc: how the host learns about the utility class and obtains its object.
#pragma once

#include "host/PluginBase.h"

namespace ostra::plugin {

// The utility's class identifier.
constexpr ClassIdent kPluginClassId = {0x2D63282C, 0x5AAD3049};

}  // namespace ostra::plugin

class CMAXPluginClassDesc : public ClassDesc {
public:
    constexpr CMAXPluginClassDesc() noexcept = default;

    // Every member is called by the host on its [main thread].
    // 1: the class is offered to the user.
    int IsPublic() override { return 1; }
    // The one utility object, whatever the flag; nothing is allocated: it stays the module's.
    void* Create(BOOL loading) override;
    // The class's name, a text of the module's.
    const char* ClassName() override;
    SuperClassIdent SuperClassID() override { return kUtilitySuperClass; }
    ClassIdent ClassID() override { return ostra::plugin::kPluginClassId; }
    const char* Category() override { return ""; }
};

// The module's one class descriptor.
extern CMAXPluginClassDesc TheClassDesc;
