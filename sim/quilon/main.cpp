// mox-quilon --folder DIR [--port N] [--log F]      serve
// mox-quilon --folder DIR -quit                     ask the running one to end
//
// A simulated platform client. It serves the relay's wire format
// (docs/platform-channel.md) on 127.0.0.1, writes "DIR/port" (the port, then
// "token=HEX"; readable by its user only), accepts only requests that
// carry that token and proves itself in every answer (ChannelProof.h). Its state is DIR/state.db (SQLite); every command is
// logged to DIR/commands.log; DIR/faults.json injects faults (SimSupport.h).
// It ends on SIGTERM/SIGINT, when DIR/shutdown appears, or on "-quit".
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "LoopbackServer.h"
#include "SimCommands.h"
#include "host/quilon/ChannelProof.h"
#include "host/quilon/QuilonWire.h"

namespace {

using namespace quilonsim;

std::string NewToken() {
  std::random_device device;
  std::string token;
  const char* hex = "0123456789abcdef";
  for (int i = 0; i < 64; ++i) token += hex[device() % 16];
  return token;
}

bool SameToken(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Ends the process (through the signal watcher) when DIR/shutdown appears.
void WatchShutdown(std::filesystem::path file) {
  std::thread([file] {
    while (!moxsim::StopRequested()) {
      std::error_code ec;
      if (std::filesystem::exists(file, ec)) {
        moxsim::LogLine("shutdown file");
        kill(getpid(), SIGTERM);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }).detach();
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// -quit: POST /quit to the running client, then wait (10 s at most) until its
// channel file is gone.
int Quit(const std::filesystem::path& folder) {
  auto channel = host::quilon::ParseChannel(ReadAll(folder / "port"));
  if (!channel) return std::fprintf(stderr, "no platform client runs in %s\n", folder.c_str()), 1;
  httplib::Client client("127.0.0.1", channel->port);
  client.set_read_timeout(5, 0);
  auto res = client.Post("/quit", {{"X-Quilon-Token", channel->token}}, "", "application/json");
  if (!res || res->status != 200) return std::fprintf(stderr, "the platform client did not take -quit\n"), 1;
  for (int i = 0; i < 100 && std::filesystem::exists(folder / "port"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}

// Proves this client in the answer to a request that carries a nonce
// (ChannelProof.h), once per answer. The fault "proof" of a command leaves
// the proof out ("none") or sends a wrong one ("wrong"), as a process that
// took the port would.
void Prove(const httplib::Request& req, httplib::Response& res, const std::string& token,
           const std::string& fault = {}) {
  std::string nonce = req.get_header_value(host::quilon::kNonceHeader);
  if (nonce.empty() || fault == "none") return;
  res.set_header(host::quilon::kProofHeader, host::quilon::ChannelProof(token, fault == "wrong" ? nonce + "0" : nonce));
}

void Serve(httplib::Server& server, Context& context, const std::string& token) {
  // A request without the right token is refused and not carried out.
  auto allowed = [token](const httplib::Request& req, httplib::Response& res) {
    if (SameToken(req.get_header_value("X-Quilon-Token"), token)) return true;
    Prove(req, res, token);
    res.status = 403;
    return false;
  };
  server.Post("/command", [&context, allowed, token](const httplib::Request& req, httplib::Response& res) {
    if (!allowed(req, res)) return;
    auto command = host::quilon::DecodeCommand(req.body);
    if (!command) return Prove(req, res, token), res.status = 400, void();
    res.set_content(Dispatch(context, *command), "application/json");
    Prove(req, res, token, context.FaultFor(command->command).proof);
  });
  server.Get("/events", [&context, allowed, token](const httplib::Request& req, httplib::Response& res) {
    if (!allowed(req, res)) return;
    long wait = std::atol(req.get_param_value("wait").c_str());
    res.set_content(host::quilon::EncodeEvents(context.events.Take(wait)), "application/json");
    Prove(req, res, token);
  });
  server.Post("/quit", [allowed, token](const httplib::Request& req, httplib::Response& res) {
    if (!allowed(req, res)) return;
    res.set_content("{}", "application/json");
    Prove(req, res, token);
    kill(getpid(), SIGTERM);
  });
}

}  // namespace

int main(int argc, char** argv) {
  auto [options, rest, error, ok] = moxsim::ParseCommandLine(argc, argv);
  const char* usage = "mox-quilon --folder DIR [-quit]";
  if (!ok || rest.size() < 2 || rest.size() > 3 || rest[0] != "--folder") return moxsim::UsageError(usage, error);
  if (rest.size() == 3 && rest[2] != "-quit") return moxsim::UsageError(usage, "unknown option " + rest[2]);
  std::filesystem::path folder = rest[1];
  if (rest.size() == 3) return Quit(folder);

  sigset_t signals;  // blocked before any thread starts, so the server's watcher takes them
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Context context;
  context.folder = folder;
  std::string dbError;
  if (!context.state.Open((folder / "state.db").string(), dbError))
    return std::fprintf(stderr, "cannot open %s: %s\n", (folder / "state.db").c_str(), dbError.c_str()), 1;
  std::string token = NewToken();
  if (options.portFile.empty()) options.portFile = folder / "port";
  options.portFileExtra = "token=" + token + "\n";
  httplib::Server server;
  Serve(server, context, token);
  WatchShutdown(folder / "shutdown");
  return moxsim::ServeLoopback(server, options);
}
