// Timers run by the message loop from the stand-in's clock.
#include "tests/ui/UiTestSupport.h"

namespace {

using ostra::standin::RunFor;
using ostra::standin::UiTest;

const char kScript[] = R"(
1 DIALOG 0, 0, 100, 100
BEGIN
    PUSHBUTTON "Push",100,0,0,50,14
END
)";

// Gives each test a dialog with an empty record and a clock that moves only when the test runs it,
// except where a test asks for the real one.
class TimerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dialog = Create(kScript, MAKEINTRESOURCEA(1));
        ASSERT_NE(dialog, nullptr) << ostra::standin::LastError();
        // Removes the creation messages, so a test can index its own from 0.
        recorder.messages.clear();
    }

    // The timer ids in the order they fired, with the clock's time at each.
    std::vector<std::pair<UINT_PTR, std::int64_t>> fired;
    // Must be called before RunFor, since earlier firings are not noted.
    void RecordTimes() {
        recorder.onMessage = [this](HWND, UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_TIMER) {
                fired.emplace_back(wParam, ostra::standin::Now());
            }
        };
    }

    HWND dialog = nullptr;
};

TEST_F(TimerTest, FiresEveryIntervalOfTheDrivenClock) {
    ASSERT_NE(SetTimer(dialog, 1000, 33, nullptr), 0u);
    // 61 * 33 = 2013, so the 61st firing falls exactly on the last millisecond and counts.
    RunFor(2013);
    EXPECT_EQ(recorder.Of(WM_TIMER).size(), 61u);
    EXPECT_EQ(recorder.Of(WM_TIMER).back().wParam, 1000u);
    // Stops at 2045, one millisecond before the next firing at 62 * 33 = 2046.
    RunFor(32);
    EXPECT_EQ(recorder.Of(WM_TIMER).size(), 61u);
    RunFor(1);
    EXPECT_EQ(recorder.Of(WM_TIMER).size(), 62u);
    EXPECT_EQ(ostra::standin::Now(), 2046);
}

// Setting an id that is in use replaces its timer. The first fires at 33; set again at 40 with 20
// ms it fires at 60 and 80, and the old schedule's 66 does not occur. The timer is killed at 85.
TEST_F(TimerTest, SettingAgainRestartsAndKillingStops) {
    RecordTimes();
    SetTimer(dialog, 1000, 33, nullptr);
    RunFor(40);
    SetTimer(dialog, 1000, 20, nullptr);  // restarts from now, at the new interval
    EXPECT_EQ(ostra::standin::TimerInterval(dialog, 1000), 20u);
    RunFor(45);
    EXPECT_TRUE(KillTimer(dialog, 1000));
    EXPECT_FALSE(KillTimer(dialog, 1000));
    // An interval of 0 means that there is no such timer.
    EXPECT_EQ(ostra::standin::TimerInterval(dialog, 1000), 0u);
    RunFor(100);
    const std::vector<std::pair<UINT_PTR, std::int64_t>> expected = {
        {1000, 33}, {1000, 60}, {1000, 80}};
    EXPECT_EQ(fired, expected);
}

TEST_F(TimerTest, SeveralTimersFireInTimeOrder) {
    RecordTimes();
    SetTimer(dialog, 1, 10, nullptr);
    SetTimer(dialog, 2, 25, nullptr);
    SetTimer(dialog, 3, 0, nullptr);  // held at the 10 ms minimum
    RunFor(30);
    // At equal times the timer set first goes first, so 1 comes before 3 at 10, 20 and 30. Timer 2
    // fires once, its next turn being at 50.
    const std::vector<std::pair<UINT_PTR, std::int64_t>> expected = {
        {1, 10}, {3, 10}, {1, 20}, {3, 20}, {2, 25}, {1, 30}, {3, 30}};
    EXPECT_EQ(fired, expected);
}

// Both timers fall due at 10. The first one's handler posts a message, and that message must be
// delivered before the second timer fires.
TEST_F(TimerTest, PostedMessagesGoBeforeADueTimer) {
    SetTimer(dialog, 1, 10, nullptr);
    SetTimer(dialog, 2, 10, nullptr);
    recorder.onMessage = [](HWND d, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_TIMER && wParam == 1) {
            PostMessageA(d, WM_APP, 0, 0);
        }
    };
    RunFor(10);
    ASSERT_EQ(recorder.messages.size(), 3u);
    EXPECT_EQ(recorder.messages[0].wParam, 1u);
    EXPECT_EQ(recorder.messages[1].message, static_cast<UINT>(WM_APP));
    EXPECT_EQ(recorder.messages[2].wParam, 2u);
}

TEST_F(TimerTest, ADestroyedWindowsTimersAreGone) {
    SetTimer(dialog, 1, 10, nullptr);
    DestroyWindow(dialog);
    // A destroyed window cannot be given a new timer either; 0 reports the failure.
    EXPECT_EQ(SetTimer(dialog, 1, 10, nullptr), 0u);
    RunFor(100);
    EXPECT_TRUE(recorder.Of(WM_TIMER).empty());
}

TEST_F(TimerTest, OnTheRealClockRunForWaitsAndFiresWhatFallsDue) {
    // Switched before the start time is read, so both readings come from the same clock.
    ostra::standin::UseRealClock(true);
    const std::int64_t start = ostra::standin::Now();
    SetTimer(dialog, 1, 10, nullptr);
    RunFor(30);
    // Only lower bounds are checked, because real waits may run over.
    EXPECT_GE(ostra::standin::Now() - start, 30);
    EXPECT_GE(recorder.Of(WM_TIMER).size(), 1u);
}

}  // namespace
