// ostra::standin::Progress: the stand-in host's progress display, with a way for a script or test
// to play the user who cancels it.
#pragma once

#include <string>
#include <vector>

#include "host/HostApp.h"
#include "host/HostExport.h"

namespace ostra::standin {

class OSTRA_HOST_API Progress {
public:
    // ---- What the host's main interface forwards ----
    // Shows the display and runs fn once; answers 1.
    int Start(const char* title, int showPercent, ProgressFunction fn, void* arg);
    void Update(int percent, int showPercent, const char* title);
    // 1 once the display that is up has been cancelled.
    int Cancelled() const { return active_ && cancelled_ ? 1 : 0; }
    void End();

    // ---- Playing the user ----
    // Cancels the display that is up; with none up, the next one starts cancelled.
    void Cancel();
    // The display is cancelled by the first update that shows percent or more (0: as soon as
    // it starts). Applies to the display that is up or the next one; it ends with it.
    void CancelAtPercent(int percent);

    // ---- What it showed ----
    bool Active() const { return active_; }
    const std::string& Title() const { return title_; }
    bool PercentShown() const { return showPercent_; }
    int Percent() const { return percent_; }
    // The percentages of the updates since the last start.
    const std::vector<int>& Updates() const { return updates_; }
    int StartCount() const { return starts_; }
    int EndCount() const { return ends_; }

    void Reset() { *this = Progress(); }

private:
    bool active_ = false;
    bool cancelled_ = false;
    int cancelAt_ = -1;
    std::string title_;
    bool showPercent_ = false;
    int percent_ = 0;
    std::vector<int> updates_;
    int starts_ = 0;
    int ends_ = 0;
};

}  // namespace ostra::standin
