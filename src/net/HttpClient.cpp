// The HTTP client on libcurl: the module libmoxhttp.so (net/HttpModule.h).
#include "net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "net/HttpModule.h"

namespace net {
namespace {

using support::Errc;
using support::MakeError;

// Appended to every no-proxy list, so loopback requests never go through a proxy.
constexpr const char* kLoopback = "localhost,127.0.0.1,::1";

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init is not thread-safe, so call_once runs it once per process before the first
  // handle is created.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header values arrive with their CRLF, which the trailing part removes along with blanks and
// tabs.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// What the callbacks collect while the transfer runs.
struct Transfer {
  HttpResponse response;
  // limit bounds the collected body. tooLarge records that OnBody stopped the transfer, since curl
  // itself only reports a write error.
  std::size_t limit = 0;
  bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // For example, with limit 4 MiB (4,194,304 bytes), 4,194,000 bytes held and a 500-byte chunk,
  // 4,194,500 exceeds the limit, so none of the chunk is kept.
  if (t->response.body.size() + n > t->limit) {
    t->tooLarge = true;
    return 0;  // stops the transfer with CURLE_WRITE_ERROR
  }
  t->response.body.append(data, n);
  return n;
}

// Header lines of every response arrive (100 Continue, then the final one);
// a status line starts a new set, so only the final response's headers stay.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Any status line, including an interim one, empties the headers collected so far.
  if (line.rfind("HTTP/", 0) == 0) {
    t->response.headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    // Lines with no colon, such as the blank line ending each block, and lines starting with a
    // colon are skipped.
    t->response.headers.push_back({std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1)))});
  }
  // Returning the full size tells curl every header byte was accepted; any other value would abort
  // the transfer.
  return size * count;
}

support::Status CheckRequest(const HttpRequest& r) {
  // Whitespace or CR/LF in the method would break the request line, so such methods are refused
  // before curl sees them.
  if (r.method.empty() || r.method.find_first_of(" \r\n\t") != std::string::npos)
    return MakeError(Errc::InvalidArgument, "invalid HTTP method");
  // Values below 1 ms are refused, since CURLOPT_TIMEOUT_MS of 0 would mean no time-out at all.
  if (r.timeout.count() < 1) return MakeError(Errc::InvalidArgument, "HTTP time-out below 1 ms");
  for (const auto& h : r.headers)
    if (h.name.empty() || h.name.find_first_of(":\r\n") != std::string::npos ||
        h.value.find_first_of("\r\n") != std::string::npos)
      return MakeError(Errc::InvalidArgument, "invalid HTTP header \"" + h.name + "\"");
  return {};
}

// One deleter serves both curl types by overload, so handles and header lists are freed on every
// return path.
struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlDeleter>;

HeaderList BuildHeaders(const HttpRequest& r) {
  curl_slist* list = nullptr;
  for (const auto& h : r.headers) list = curl_slist_append(list, (h.name + ": " + h.value).c_str());
  // No "Expect: 100-continue" round trip before a body.
  list = curl_slist_append(list, "Expect:");
  return HeaderList(list);
}

// Loopback is always direct; other hosts follow the environment's no_proxy.
std::string NoProxyList() {
  const char* env = std::getenv("no_proxy");
  if (!env || !*env) env = std::getenv("NO_PROXY");
  if (!env || !*env) return kLoopback;
  return std::string(env) + "," + kLoopback;
}

void SetMethodAndBody(CURL* c, const HttpRequest& r) {
  // POST and PUT always get a body, even an empty one; other methods get one only when it is
  // given. curl does not copy POSTFIELDS, so r.body must outlive curl_easy_perform.
  bool withBody = !r.body.empty() || r.method == "POST" || r.method == "PUT";
  if (withBody) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
  }
  if (r.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  // Setting POSTFIELDS already makes curl send POST, so only methods other than GET, HEAD and
  // POST, such as PUT or DELETE, are named explicitly.
  if (r.method != "GET" && r.method != "HEAD" && !(r.method == "POST" && withBody))
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
}

void SetOptions(CURL* c, const HttpRequest& r, Transfer& t, curl_slist* headers, const std::string& noProxy) {
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  // Other schemes fail with CURLE_UNSUPPORTED_PROTOCOL, which TransferError turns into
  // InvalidArgument.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed; a 3xx comes back as the response.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for its time-outs, which matters in a multithreaded process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 is the one that enforces the host-name check.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!r.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
  // This rejects an answer early when its announced length is too large; OnBody still enforces the
  // limit on bodies sent without a length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  SetMethodAndBody(c, r);
}

support::Error TransferError(CURLcode code, const Transfer& t, const HttpRequest& r, const char* detail) {
  const ShownUrl shown = ShowUrl(r.url);
  // Messages show only the display form of the URL.
  std::string where = r.method + " " + shown.text + ": ";
  // curl's own text names the host as curl read it, which may be a piece of
  // such a password; its plain text for the code names nothing.
  std::string text = *detail && !shown.userInfoUnclear ? detail : curl_easy_strerror(code);
  // tooLarge is checked before the code because OnBody's stop shows up as CURLE_WRITE_ERROR, not
  // as a size error.
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    return MakeError(Errc::Io, where + "answer larger than " + std::to_string(r.maxResponseBytes) + " bytes", EFBIG);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return MakeError(Errc::Timeout, where + "no complete answer within " + std::to_string(r.timeout.count()) + " ms");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return MakeError(Errc::InvalidArgument, where + text);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return MakeError(Errc::AccessDenied, where + text);
    default:
      return MakeError(Errc::Io, where + text);
  }
}

}  // namespace

support::Result<HttpResponse> PerformHttpRequest(const HttpRequest& request) {
  if (auto st = CheckRequest(request); !st) return st.error();
  GlobalInit();
  // Each request gets its own handle, which CurlHandle frees on every return.
  CurlHandle curl(curl_easy_init());
  if (!curl) return MakeError(Errc::Internal, "cannot start an HTTP transfer");
  Transfer t;
  t.limit = request.maxResponseBytes;
  HeaderList headers = BuildHeaders(request);
  std::string noProxy = NoProxyList();
  // The buffer must start empty because curl leaves it untouched for some failures; TransferError
  // then falls back to the plain text.
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
  // t and headers are used by pointer during the transfer, so they stay alive until
  // curl_easy_perform returns.
  SetOptions(curl.get(), request, t, headers.get(), noProxy);
  CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) return TransferError(code, t, request, detail);
  // The status is read only after a successful transfer; 4xx and 5xx are successful responses too.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &t.response.status);
  return std::move(t.response);
}

}  // namespace net

namespace {
// The table that MoxHttpModule hands out; SendHttpRequest reaches PerformHttpRequest through its
// send pointer.
const net::HttpModule kTable{&net::PerformHttpRequest};
}

// kHttpModuleInfo names this symbol for lookup; default visibility keeps it exported.
extern "C" __attribute__((visibility("default"))) const void* MoxHttpModule() { return &kTable; }
