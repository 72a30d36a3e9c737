/*
 * Forwards the public client calls to an engine, multicast or unicast, that the constructor picks
 * once for the life of the object. A tap stands between that engine and the caller: the engine
 * hands each stream frame to the tap, which holds the caller's data callback, while raw datagrams
 * go straight from the engine. The tap measures rotation sense from those frames and from the
 * model definitions that GetDataDescriptions passes to it. The trace handler and verbosity level
 * live in PalluxHelper, outside any one client.
 */
#include "client/PalluxClient.h"

#include "client/ClientCore.h"
#include "client/SenseTap.h"
#include "client/UnicastClientCore.h"

namespace {

// With no reply, 10 tries of 20 ms make a wait of about 200 ms.
constexpr int kDefaultTries = 10;
constexpr int kDefaultTryMs = 20;

}  // namespace

PalluxClient::PalluxClient() : PalluxClient(0) {}

// The engine must be declared before the tap in the class: members are initialised in declaration
// order, and the tap's initialiser already dereferences the engine.
PalluxClient::PalluxClient(int iConnectionType)
    : engine(iConnectionType == 0 ? new ClientCore() : new UnicastClientCore()),
      mode(iConnectionType),
      senseTap_(new ostra::client::SenseTap(&engine->Signs())) {
    // Every stream frame passes the rotation-sense meter on its way to the caller.
    engine->SetDataCallback(&ostra::client::SenseTap::OnFrame, senseTap_);
}

PalluxClient::~PalluxClient() {
    delete engine;  // its listeners end first: none is inside the tap any more
    delete senseTap_;
}

int PalluxClient::Initialize(char* szMyAddress, char* szServerAddress) {
    return Initialize(szMyAddress, szServerAddress, 0, 0);
}

int PalluxClient::Initialize(char* szMyAddress, char* szServerAddress, int iServerCommandPort) {
    return Initialize(szMyAddress, szServerAddress, iServerCommandPort, 0);
}

int PalluxClient::Initialize(char* szMyAddress, char* szServerAddress, int iServerCommandPort,
                             int iServerDataPort) {
    // Reset before the engine starts, because its listeners may deliver frames before Initialize
    // returns. The reset does not depend on the engine's result, so a call that returns 1 also
    // starts the measurement anew.
    senseTap_->NewConnection();
    return engine->Initialize(szMyAddress, szServerAddress, iServerCommandPort, iServerDataPort);
}

int PalluxClient::Uninitialize() {
    return engine->Uninitialize();
}

void PalluxClient::PalluxVersion(unsigned char Version[4]) {
    PalluxHelper::PalluxVersion(Version);
}

int PalluxClient::SetDataCallback(void (*CallbackFunction)(sFrameOfMocapData*, void*),
                                  void* pUserData) {
    // Goes to the tap, not the engine: the engine's callback stays SenseTap::OnFrame, and
    // replacing it would cut the measurement off from the stream.
    senseTap_->SetCallback(CallbackFunction, pUserData);
    return 0;
}

int PalluxClient::SetRawCallback(void (*CallbackFunction)(const char*, int, void*),
                                 void* pUserData) {
    return engine->SetRawCallback(CallbackFunction, pUserData);
}

int PalluxClient::SetMessageCallback(void (*CallbackFunction)(int, char*)) {
    PalluxHelper::SetErrorMsgHandlerFunc(CallbackFunction);
    return 0;
}

void PalluxClient::SetVerbosityLevel(int level) {
    PalluxHelper::UserVerbosityLevel = level;
}

int PalluxClient::GetServerDescription(sServerDescription* pServerDescription) {
    return engine->GetServerDescription(pServerDescription);
}

int PalluxClient::GetDataDescriptions(sDataDescriptions** pDataDescriptions) {
    // Starts null so that an unanswered request can be told apart: then neither the tap nor the
    // caller's pointer is touched.
    sDataDescriptions* fetched = nullptr;
    const int count = engine->GetDataDescriptions(&fetched);
    if (fetched != nullptr) {
        // Done even when the caller passed a null pointer, so such a call still supplies the
        // models for the rotation sense.
        senseTap_->SetDescriptions(*fetched);
        if (pDataDescriptions != nullptr) {
            *pDataDescriptions = fetched;
        }
    }
    return count;
}

int PalluxClient::GetRotationSense(sRotationSenseReport* report) {
    if (report == nullptr) {
        return 3;
    }
    *report = senseTap_->Report();
    return 0;
}

int PalluxClient::SetLengthUnit(double millimetresPerUnit) {
    // The negated test also refuses NaN, for which every comparison is false; "<= 0" would let it
    // through. The upper bound refuses infinity, while 1e12 itself is accepted.
    if (!(millimetresPerUnit > 0) || millimetresPerUnit > 1e12) {
        return 3;
    }
    senseTap_->SetMillimetresPerUnit(millimetresPerUnit);
    return 0;
}

int PalluxClient::SendMessageAndWait(const char* szMessage, void** ppServerResponse,
                                     int* pResponseSize) {
    return engine->SendMessageAndWait(szMessage, kDefaultTries, kDefaultTryMs, ppServerResponse,
                                      pResponseSize);
}

int PalluxClient::SendMessageAndWait(const char* szMessage, int tries, int timeout,
                                     void** ppServerResponse, int* pResponseSize) {
    return engine->SendMessageAndWait(szMessage, tries, timeout, ppServerResponse, pResponseSize);
}

void PalluxClient::SendMessageA(const char* szMessage) {
    engine->SendMessage(szMessage);
}

// windows.h defines SendMessage as a macro for SendMessageA or SendMessageW; the digit keeps this
// name out of its reach.
void PalluxClient::SendMessage1(const char* szMessage) {
    engine->SendMessage(szMessage);
}

sFrameOfMocapData* PalluxClient::GetLastFrameOfData() {
    return engine->GetLastFrameOfData();
}

void PalluxClient::SetMulticastAddress(const char* szMulticast) {
    engine->SetMulticastAddress(szMulticast);
}

// Uses no state of the client, so a stored frame's timecode can be unpacked before Initialize or
// after Uninitialize.
bool PalluxClient::DecodeTimecode(unsigned int inTimecode, unsigned int inTimecodeSubframe,
                                  int* hour, int* minute, int* second, int* frame, int* subframe) {
    return PalluxHelper::DecodeTimecode(inTimecode, inTimecodeSubframe, hour, minute, second, frame,
                                        subframe);
}

bool PalluxClient::TimecodeStringify(unsigned int inTimecode, unsigned int inTimecodeSubframe,
                                     char* Buffer, int BufferSize) {
    return PalluxHelper::TimecodeStringify(inTimecode, inTimecodeSubframe, Buffer, BufferSize);
}
