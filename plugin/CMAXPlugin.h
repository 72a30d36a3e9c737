// CMAXPlugin: the module's one utility object. It opens the floating control panel and holds
// the plug-in's state for as long as the module is loaded: the settings of the panel, the
// connection's client and the twenty figure slots (ten Bipeds, ten rigid bodies).
//
// Everything here runs on the host's user-interface thread ([main thread]). Only ServerType is
// also read by the client's data thread (through DataCallback).
#pragma once

#include <atomic>
#include <memory>

#include "client/PalluxClient.h"
#include "host/CustomControls.h"
#include "host/HostApp.h"
#include "host/PluginBase.h"
#include "host/UtilityPanel.h"
#include "platform/ui/WinUser.h"
#include "plugin/PanelControls.h"
#include "plugin/PanelIds.h"
#include "retarget/CRigidBody.h"
#include "retarget/CSkeleton.h"
#include "retarget/ServerTypes.h"

class CMAXPlugin : public UtilityObj {
public:
    CMAXPlugin();
    // Closes a panel that is still open, then destroys the connection's client.
    ~CMAXPlugin() override;
    CMAXPlugin(const CMAXPlugin&) = delete;
    CMAXPlugin& operator=(const CMAXPlugin&) = delete;

    // ---- Utility lifecycle (the slots of UtilityObj) ----
    // Opening: creates the floating panel, or brings the open one forward, and closes the
    // utility in the host's command panel again. [main thread]; ip and iu stay the host's.
    void BeginEditParams(IHostApp* ip, IUtilityPanel* iu) override;
    // Closing by the host keeps the panel open. [main thread]
    void EndEditParams(IHostApp* ip, IUtilityPanel* iu) override;
    // The object is a static of the module and outlives every opening. [main thread]
    void DeleteThis() override {}

    // ---- Control panel ----
    // The dialog's initialisation, its commands and its spinner changes (PanelDlgProc).
    void InitPanel(HWND panel);
    void OnCommand(int id, int code);
    void OnSpinnerChange(int id);
    void OnEditChange(int id);
    void SetRefreshRate(int fps);
    void SetRootIndex(int value);
    void SetOffset(int axis, int value);
    void SetScaleXY(int percent);
    void SetScaleZ(int percent);
    void SetSkeletonType(int code);
    void SelectSlot(int index);
    // Deletes the figures whose node has left the scene.
    void PruneFigures();
    // Stops the client, deletes the figures, ends a recording and destroys the panel.
    void ClosePanel();

    // ---- Connection workflow ----
    int ToggleConnection();
    int SelectBiped();
    int SelectRigidBody();

    // ---- Live preview ----
    void OnPreviewTimer();
    void SetPaused(int state);
    // Puts the Pause button down and pauses, as a click on it would.
    void PressPause();
    void ResetFigures();

    // ---- Recording and key setting ----
    // The Record button, by its new checked state.
    void OnRecordButton(bool down);
    void OnRecordedFrames(LPARAM frames);
    void OnRecordingFull();
    int AllocateRecording();
    int SetRecordedKeys();

    // The combo's current selection, or -1.
    int CurrentSlot() const;
    bool HasFigure() const;

    // ---- State, with the defaults the module loads with ----
    IHostApp* HostInterface = nullptr;
    IUtilityPanel* UtilityInterface = nullptr;
    HWND PanelWindow = nullptr;

    int RefreshRate = 30;
    int RootIndex = 0;
    int SkeletonType = SkeletonNoToes;
    int OffsetX = 0, OffsetY = 0, OffsetZ = 0;
    int ScaleXY = 100, ScaleZ = 100;
    int FramesToRecord = 3000;
    // ServerHalden (1) or ServerOstra (0); read by the data thread too.
    std::atomic<unsigned char> ServerType{ServerHalden};
    std::unique_ptr<PalluxClient> Client;
    std::unique_ptr<CSkeleton> Skeletons[ostra::plugin::kFigureSlots];
    std::unique_ptr<CRigidBody> RigidBodies[ostra::plugin::kFigureSlots];
    int NoDataTime = 0;
    int bStale = 0;

    // The control interfaces kept while the panel is open.
    ICustEdit* Edits[ostra::plugin::kEditCount] = {};
    ISpinnerControl* Spinners[ostra::plugin::kSpinnerCount] = {};

    int bPanelReady = 0;

private:
    struct Figure {
        CSkeleton* skeleton;
        CRigidBody* body;
    };
    // The figure held in a slot (combo index), if any.
    Figure SlotFigure(int index) const;
    bool ConnectButtonDown() const;
    // `pose` (the pose table when null) onto every figure at time t, Bipeds first, each kind in
    // slot order, its rotations read in `sense` (ePalluxRotationSense).
    void ApplyPoseToFigures(int serverType, int sense, const ostra::retarget::PoseRecords* pose,
                            TimeTicks t, int keyFlag);
    void ReleaseControls();
    void DeleteFigures();
};

// The module's one utility object.
extern CMAXPlugin ThePlugin;

// The panel's dialog procedure; it serves ThePlugin and answers 0 for every message.
// [main thread]
INT_PTR CALLBACK PanelDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registered with the client: runs for every decoded frame. [data thread]; the frame stays the
// client's and is read only during the call.
void DataCallback(sFrameOfMocapData* frame, void* user);

// bRecording = on; starting also zeroes the counts and takes KeyInterval. [main thread]
void SetRecording(int on);
// Called by the data callback for each frame while recording. [data thread]
void RecordFrame(const sFrameOfMocapData* frame);
