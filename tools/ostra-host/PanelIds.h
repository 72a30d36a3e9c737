// The panel's control ids that the demo and the tests drive (dialog template 101).
#pragma once

namespace ostra::hostapp {

constexpr int kLocalAddressEdit = 1050;
constexpr int kServerAddressEdit = 1051;
constexpr int kCommandPortEdit = 1055;
constexpr int kDataPortEdit = 1057;
constexpr int kMulticastEdit = 1060;
constexpr int kConnectButton = 1016;
constexpr int kPauseButton = 1047;
constexpr int kFigureCombo = 1011;
constexpr int kSelectFigureButton = 1012;
constexpr int kRootIndexSpinner = 1014;
constexpr int kFramesSpinner = 1039;
constexpr int kKeySpinner = 1053;
constexpr int kRecordButton = 1054;

}  // namespace ostra::hostapp
