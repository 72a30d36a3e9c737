// The texts the user sees: the panel's captions and the message boxes with their titles.
#pragma once

namespace ostra::plugin {

// Holds the panel's wording in one place, as constants that the button handlers and message boxes
// pick from. This name is also what the module reports to the host as its description and class
// name, so changing it changes more than the message box titles.
constexpr const char* kPluginName = "Corvida Motion Capture";

// Connect button captions.
constexpr const char* kConnectToHalden = "Connect to Halden";
constexpr const char* kConnectToOstra = "Connect to Ostra";

// Select button captions.
constexpr const char* kSelectBiped = "Select Biped";
// SelectSlot swaps the two captions as the chosen index crosses from 9 to 10.
constexpr const char* kSelectRigidBody = "Select Rigid Body";

// Record button captions and the key pass.
constexpr const char* kRecordCaption = "Record";
// Takes exactly one int, the number of streamed frames covered, which is larger than the number
// stored when the key interval is above 1.
constexpr const char* kRecordedFramesFormat = "Recorded %d Frames";
// Size in bytes of the caption buffer, terminator included. The largest count, 2147483647, makes a
// caption of 26 characters, so a longer wording still has room.
constexpr int kRecordedCaptionSize = 100;
constexpr const char* kSettingKeysTitle = "Setting keys...";

// Message boxes.
constexpr const char* kErrorTitle = "Error";
constexpr const char* kHaldenTitle = "Halden";
constexpr const char* kOstraTitle = "Ostra";
constexpr const char* kUnableToConnect = "Unable to connect to server.";
constexpr const char* kHostNotPresent = "Unable to connect to server. Host not present.";
constexpr const char* kNoMarkerSet = "Unable to retrieve MarkerSet.";
constexpr const char* kConnectedToHalden = "Successfully connected to Halden";
constexpr const char* kConnectedToOstra = "Successfully connected to Ostra";
constexpr const char* kConnectFirst = "Please connect to Halden/Ostra first";
constexpr const char* kClickBipedFirst = "Please click on a biped in the 3D view first";
constexpr const char* kBipedFailed = "Biped initialization failed.";
constexpr const char* kBipedInitialized = "Biped successfully initialized.";
constexpr const char* kClickRigidBodyFirst =
    "Please click on a rigid body object in the 3D view first";
constexpr const char* kRigidBodyFailed = "Rigid body initialization failed.";
constexpr const char* kRigidBodyInitialized = "Rigid body successfully initialized.";
// Shown whenever AllocateRecording returns 0, which also happens when the server describes no
// rigid body or skeleton.
constexpr const char* kAllocationFailed = "Failed to allocate memory";
constexpr const char* kTakePastHostTime =
    "The recording reaches the end of the host's time; its last frames were not keyed.";

// Tooltips.
constexpr const char* kTipLocalAddress = "IP address of this PC";
constexpr const char* kTipServerAddress = "IP address of the PC running Halden/Ostra";
constexpr const char* kTipRefreshRate = "How often to update biped animation during preview in FPS";
// The index, offset and scale spinners also act on a rigid body when the chosen slot holds one.
constexpr const char* kTipRootIndex = "Index of root bone streamed from Halden/Ostra";
constexpr const char* kTipOffsetX = "Translates biped in X direction";
constexpr const char* kTipOffsetY = "Translates biped in Y direction";
constexpr const char* kTipOffsetZ = "Translates biped in Z direction";
constexpr const char* kTipScaleXY = "Scales biped horizontal translation";
constexpr const char* kTipScaleZ = "Scales biped vertical translation";
constexpr const char* kTipFrames = "Number of frames to record(100 FPS)";
// The interval also sizes the recording: 1000 frames with a key every 5 need 200 stored frames.
constexpr const char* kTipKey = "Sets key every n-frames";

// Default texts of the connection fields.
constexpr const char* kDefaultLocalAddress = "127.0.0.1";
// Both addresses default to loopback, which suits a server running on the same PC.
constexpr const char* kDefaultServerAddress = "127.0.0.1";
constexpr const char* kDefaultCommandPort = "1510";
constexpr const char* kDefaultDataPort = "1511";
constexpr const char* kDefaultMulticastAddress = "239.255.42.99";

}  // namespace ostra::plugin
