// mox-httpecho [--port N] [--port-file F] [--log F] [--tls CERT KEY]
// With --tls it speaks HTTPS with that certificate and key (PEM files).
// Any method, answered by the path:
//   /status/N     status N, body "status N"
//   /slow/MS      waits MS milliseconds, then 200 "slow"
//   /big/N        N bytes "x" with a Content-Length
//   /stream/N     N bytes "x" in 64 KiB chunks, without a Content-Length
//   /redirect     302 to /echo
//   anything else 200; the request body comes back as the body, the method as
//                 "X-Echo-Method" and every request header H as "X-Echo-H"
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "LoopbackServer.h"

namespace {

long Number(const std::string& path, const std::string& prefix) {
  std::string digits = path.substr(prefix.size());
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(digits);
}

void Stream(httplib::Response& res, long total) {
  res.set_chunked_content_provider("application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
    if (offset >= static_cast<size_t>(total)) return sink.done(), true;
    std::string chunk(std::min<size_t>(65536, total - offset), 'x');
    return sink.write(chunk.data(), chunk.size());
  });
}

void Echo(const httplib::Request& req, httplib::Response& res) {
  res.set_header("X-Echo-Method", req.method);
  for (const auto& [name, value] : req.headers) res.set_header("X-Echo-" + name, value);
  res.set_content(req.body, "application/octet-stream");
}

void Answer(const httplib::Request& req, httplib::Response& res) {
  const std::string& p = req.path;
  long n = -1;
  if (p.rfind("/status/", 0) == 0 && (n = Number(p, "/status/")) >= 100 && n <= 599) {
    res.status = static_cast<int>(n);
    res.set_content("status " + std::to_string(n), "text/owner");
  } else if (p.rfind("/slow/", 0) == 0 && (n = Number(p, "/slow/")) >= 0) {
    moxsim::SleepUnlessStopped(n);
    res.set_content("slow", "text/owner");
  } else if (p.rfind("/big/", 0) == 0 && (n = Number(p, "/big/")) >= 0) {
    res.set_content(std::string(static_cast<size_t>(n), 'x'), "application/octet-stream");
  } else if (p.rfind("/stream/", 0) == 0 && (n = Number(p, "/stream/")) >= 0) {
    Stream(res, n);
  } else if (p == "/redirect") {
    res.set_redirect("/echo");
  } else {
    Echo(req, res);
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto [options, rest, error, ok] = moxsim::ParseCommandLine(argc, argv);
  bool tls = ok && rest.size() == 3 && rest[0] == "--tls";
  if (!ok || !(rest.empty() || tls)) return moxsim::UsageError("mox-httpecho [--tls CERT KEY]", error);
  std::unique_ptr<httplib::Server> owner;
  if (!tls) owner = std::make_unique<httplib::Server>();
  else owner = std::make_unique<httplib::SSLServer>(rest[1].c_str(), rest[2].c_str());
  if (!owner->is_valid()) return std::fprintf(stderr, "mox-httpecho: cannot load %s\n", rest[1].c_str()), 1;
  httplib::Server& server = *owner;
  const std::string any = R"(/.*)";
  server.Get(any, Answer).Post(any, Answer).Put(any, Answer).Delete(any, Answer).Patch(any, Answer);
  return moxsim::ServeLoopback(server, options);
}
