// A dialog procedure that records what it is sent, and a fixture that starts every test with
// a fresh window system.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/standin/ui/StandinUI.h"
#include "platform/ui/WinUser.h"

namespace ostra::standin {

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Recorder {
    std::vector<Message> messages;
    // Runs inside the procedure, for looking at the dialog while a message arrives.
    std::function<void(HWND, UINT, WPARAM, LPARAM)> onMessage;

    std::vector<Message> Of(UINT message) const {
        std::vector<Message> out;
        for (const Message& m : messages) {
            if (m.message == message) {
                out.push_back(m);
            }
        }
        return out;
    }
    // The WM_COMMAND notifications as (id, code) pairs.
    std::vector<std::pair<int, int>> Commands() const {
        std::vector<std::pair<int, int>> out;
        for (const Message& m : Of(WM_COMMAND)) {
            out.emplace_back(static_cast<short>(LOWORD(m.wParam)), HIWORD(m.wParam));
        }
        return out;
    }
};

// The recorder travels as the creation parameter and is kept in DWLP_USER.
inline INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    }
    auto* r = reinterpret_cast<Recorder*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (r) {
        r->messages.push_back(Message{message, wParam, lParam});
        if (r->onMessage) {
            r->onMessage(dialog, message, wParam, lParam);
        }
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override { ostra::standin::Reset(); }
    void TearDown() override {
        recorder.onMessage = nullptr;
        ostra::standin::Reset();
    }

    HWND Create(const char* script, LPCSTR name, HWND parent = nullptr) {
        return ostra::standin::CreateDialogFromScript(script, name, parent, RecordingProc,
                                                      reinterpret_cast<LPARAM>(&recorder));
    }

    Recorder recorder;
};

}  // namespace ostra::standin
