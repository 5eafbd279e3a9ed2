#include "host/quilon/RelayTransport.h"

#include <fstream>
#include <sstream>

#include "compat/PathMap.h"
#include "host/quilon/ChannelProof.h"
#include "host/quilon/DataRelay.h"
#include "host/quilon/QuilonClient.h"
#include "net/HttpClient.h"

namespace host::quilon {
namespace {

// Answers are capped at 8 MiB (8 << 20 bytes); a larger answer ends as kMoxDPBadAnswer in Send
// rather than as a missing client.
constexpr std::size_t kMaxAnswerBytes = 8u << 20;

// One request to the client; the HTTP status and body, or a transport code.
// Whatever answers must prove that it holds the channel's token: the port may
// have been taken by another process after the client ended.
long Send(const std::string& method, const std::string& path, const std::string& body,
          std::chrono::milliseconds timeout, std::string& answerBody, std::string* token) {
  // Cleared first, so a call that fails before the channel file is read leaves the caller an empty
  // token.
  if (token) token->clear();
  auto channel = ReadChannel();
  if (!channel) return kMoxDPNotRunning;
  if (token) *token = channel->token;
  std::string nonce = NewNonce();
  if (nonce.empty()) return kMoxDPBadArgument;
  net::HttpRequest request;
  request.method = method;
  request.url = "http://127.0.0.1:" + std::to_string(channel->port) + path;
  request.headers = {{"Content-Type", "application/json"}, {"X-Quilon-Token", channel->token}, {kNonceHeader, nonce}};
  request.body = body;
  request.timeout = timeout;
  request.maxResponseBytes = kMaxAnswerBytes;
  auto response = net::SendHttpRequest(request);
  // A time-out maps to kMoxDPTimeout, an answer over the cap maps to kMoxDPBadAnswer, and any
  // other transport failure maps to kMoxDPNotRunning.
  if (!response) {
    if (response.error().code == support::Errc::Timeout) return kMoxDPTimeout;
    return net::IsTooLarge(response.error()) ? kMoxDPBadAnswer : kMoxDPNotRunning;
  }
  const std::string* proof = response->Header(kProofHeader);
  // The proof is checked before the status, so even a 200 or a 403 from a responder without the
  // token counts as refused.
  if (!proof || !ProofMatches(*proof, channel->token, nonce)) return kMoxDPRefused;
  if (response->status == 403) return kMoxDPRefused;
  if (response->status != 200) return kMoxDPBadAnswer;
  answerBody = std::move(response->body);
  return kMoxDPOk;
}

}  // namespace

std::optional<Channel> ReadChannel() {
  std::ifstream in(compat::MapPath(ClientFolder() + "port"), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Only the bytes actually read remain, and the file is read up to its first 4096 bytes.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return ParseChannel(text);
}

long Exchange(const WireCommand& command, WireAnswer& answer) { return Exchange(command, answer, RelayTimeout()); }

long Exchange(const WireCommand& command, WireAnswer& answer, std::chrono::milliseconds timeout, std::string* token) {
  std::string body;
  if (long rc = Send("POST", "/command", EncodeCommand(command), timeout, body, token); rc != kMoxDPOk) return rc;
  auto decoded = DecodeAnswer(body);
  if (!decoded) return kMoxDPBadAnswer;
  answer = std::move(*decoded);
  // After a good transport the result is the client's own code from the decoded answer, not
  // kMoxDPOk.
  return answer.code;
}

long FetchEvents(std::chrono::milliseconds wait, std::vector<WireEvent>& events, std::string* token) {
  std::string body;
  // The HTTP time-out is the server-side wait plus the usual relay margin, so a long poll that
  // waits its full time still gets its answer.
  auto timeout = wait + RelayTimeout();
  if (long rc = Send("GET", "/events?wait=" + std::to_string(wait.count()), "", timeout, body, token); rc != kMoxDPOk)
    return rc;
  auto decoded = DecodeEvents(body);
  if (!decoded) return kMoxDPBadAnswer;
  events = std::move(*decoded);
  return kMoxDPOk;
}

}  // namespace host::quilon
