// PalluxHelper's static state and the parts of the class that belong to no single concern.
#include "helpers/PalluxHelper.h"

std::atomic<int> PalluxHelper::UserVerbosityLevel{2};
std::atomic<void (*)(int, char*)> PalluxHelper::CB_ErrorMsgHandler{nullptr};
std::atomic<bool> PalluxHelper::bWinsockInitialized{false};

PalluxHelper& PalluxHelper::operator=(const PalluxHelper&) {
    return *this;
}
