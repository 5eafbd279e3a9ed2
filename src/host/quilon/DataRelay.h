// The data library's relay to the platform client: named commands with flat
// parameter lists or parameter trees, sent as JSON over HTTP to the client on
// loopback (docs/platform-channel.md). Every call returns a result code,
// 0 = accepted and answered. The relay speaks only to 127.0.0.1, on the port
// the running client wrote into "port" in its folder, and sends the client's
// token from that file and a fresh nonce with every request, and believes only
// answers that prove the client knows the token (ChannelProof.h); a client that
// does not answer in time, or answers garbage, gives a transport code, never a
// hang.
//
// Completions of asynchronous commands and attached callbacks are delivered
// on the relay's event thread. A completion is dropped, uncalled, once the
// client that accepted its command has ended or stayed silent for the
// relay's time-out.
#pragma once
#include <chrono>
#include <string>

#include "host/quilon/QuilonParams.h"

// Result codes of the relay itself (the client may name others, such as 57).
inline constexpr long kMoxDPOk = 0;
inline constexpr long kMoxDPUnknownCommand = 1;   // the client does not know the command
inline constexpr long kMoxDPConnectionLost = 57;  // the client lost its connection to the platform
inline constexpr long kMoxDPBusy = -2;            // a dialog or upload of that kind is already running
inline constexpr long kMoxDPNotRunning = 90;      // no client runs (no channel file, nobody listening)
inline constexpr long kMoxDPTimeout = 91;         // no answer within the relay's time-out
inline constexpr long kMoxDPBadAnswer = 92;       // an answer that is not the wire format
inline constexpr long kMoxDPRefused = 93;         // the client refused the request (token), or the answer did not prove the client
inline constexpr long kMoxDPBadArgument = 94;     // the command cannot be sent (empty name, no nonce, no event thread)

// Completion of an asynchronous command: (first text, request id, number).
using MoxDPCompletion = long (*)(const std::string& text, const std::string& requestId, long number);
// Callback of a kind (MoxDPAttachCallback): (context, text, number).
using MoxDPCallback = long (*)(void* context, const std::string& text, long number);

long MoxDPCustomfunction(const std::string& address, const std::string& command, const CCustomParamList& params,
                         CCustomParamList& answer);
long MoxDPCustomfunctionComplex(const std::string& address, const std::string& command,
                                const CComplexCustomParamList& params, CCustomParamList& answer, int reserved);
long MoxDPCustomfunctionComplex2(const std::string& address, const std::string& command,
                                 const CComplexCustomParamList& params, CComplexCustomParamList& answer);
// The request id is made by the relay and given back when `requestId` is set.
long MoxDPCustomfunctionASync(const std::string& address, const std::string& command, const CCustomParamList& params,
                              MoxDPCompletion completion, std::string* requestId);
long MoxDPCustomfunctionComplexASync(const std::string& address, const std::string& command,
                                     const CComplexCustomParamList& params, MoxDPCompletion completion,
                                     std::string* requestId);
// The text for a result code.
std::string MoxDPError(long code);
// This installation's origin id (empty when the client does not run).
std::string MoxDPGetHostId();
// 0 or more when the named host is connected, negative when not.
long MoxDPFindHostId(const std::string& hostName);
namespace host::quilon {
// MoxDPFindHostId within `timeout` instead of the relay's time-out (internal).
long FindHostIdWithin(const std::string& hostName, std::chrono::milliseconds timeout);
}  // namespace host::quilon
bool MoxDPIsReady();
// A parameter tree from its text (the JSON "tree" array of the wire format).
long MoxDPGetComplexCustomParam(const std::string& text, CComplexCustomParamList& tree);
long MoxDPEsRemoteCommandResponse(const std::string& commandId, long status, const std::string& text,
                                  const std::string& detail);
// The platform's code for the sex field of an address: "MALE", "FEMALE",
// "DIVERSE" or "UNKNOWN".
std::string MoxDPSex(const std::string& sex);
std::string MoxDPPhysicianIdFromPId(const std::string& persNr);
// Registers (or, with no function, removes) the callback of a kind. It
// returns only when no call of the kind's earlier callback runs any more, so
// its context may be freed then; a callback must therefore not wait for the
// thread that replaces or removes it (it may remove itself).
void MoxDPAttachCallback(MoxDPCallback callback, int kind, void* context);
// Asks for one kind-13 callback once the cloud connect services are ready.
long MoxDPRegisterConnectServicesInitialized();
