// IHostApp: the host's main interface, given to the utility when it is opened.
#pragma once

#include "host/HostExport.h"
#include "host/HostTime.h"

class ISceneNode;

// The work function handed to the progress display; the host runs it once as the display
// starts. Its result is not used.
typedef int (*ProgressFunction)(void* arg);

// The redraw code for an ordinary viewport redraw.
constexpr int kRedrawNormal = 8;

class OSTRA_HOST_API IHostApp {
public:
    virtual ~IHostApp();

    // The time slider's time. (Not GetCurrentTime: the window headers define that name.)
    virtual TimeTicks GetTime() = 0;
    // Redraws the viewports at time t.
    virtual void RedrawViewports(TimeTicks t, int code = kRedrawNormal) = 0;
    // The root of the scene; it has no parent and no transform controller.
    virtual ISceneNode* GetSceneRoot() = 0;

    // The progress display. ProgressStart shows it with a title (the percentage too when
    // showPercent is nonzero) and returns nonzero; ProgressUpdate shows a new percentage;
    // ProgressCancelled answers nonzero once the user has cancelled the display;
    // ProgressEnd takes it away.
    virtual int ProgressStart(const char* title, int showPercent, ProgressFunction fn,
                              void* arg) = 0;
    virtual void ProgressUpdate(int percent, int showPercent = 1, const char* title = nullptr) = 0;
    virtual int ProgressCancelled() = 0;
    virtual void ProgressEnd() = 0;

    // The two calls around a pass that sets many keys: the opening call first, the closing
    // call after the last key.
    virtual void BeginKeyPass() = 0;
    virtual void EndKeyPass() = 0;

    virtual TimeRange GetAnimationRange() = 0;
    virtual void SetAnimationRange(TimeRange range) = 0;
};
