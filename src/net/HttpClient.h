// One HTTP request over libcurl, for every integration that speaks HTTP or
// SOAP to a service. src/net is the only code that calls libcurl.
//
// What a request always does:
// - only http:// and https:// URLs (also after no redirect: redirects are not
//   followed, a 3xx is handed back as it came);
// - TLS certificate and host-name checks are on, with the system's CA store
//   (or `caFile` when given); nothing turns them off;
// - a total time-out covers connecting, sending and reading;
// - the response body is limited (`maxResponseBytes`): a larger answer is
//   stopped while it arrives and reported as TooLarge, never held whole;
// - the environment's proxy settings (http_proxy, https_proxy, no_proxy) are
//   honoured as the system's preconfigured access, except that loopback
//   addresses are always reached directly;
// - nothing is logged: headers and bodies may carry passwords, so error
//   messages name the URL only without user information, query and fragment
//   (UrlForDisplay).
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"

namespace net {

struct HttpHeader {
  std::string name;
  std::string value;
};

constexpr std::size_t kDefaultMaxResponseBytes = 4u << 20;  // 4 MiB

struct HttpRequest {
  std::string method = "GET";  // any token: GET, POST, PUT, DELETE, ...
  std::string url;
  std::vector<HttpHeader> headers;  // sent in this order; no CR/LF allowed
  std::string body;                 // sent with its length when not empty (or when method is POST/PUT)
  std::chrono::milliseconds timeout{30000};  // total; at least 1 ms
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;
  std::filesystem::path caFile;  // extra trust anchors (PEM); empty: the system's store
};

struct HttpResponse {
  long status = 0;
  std::vector<HttpHeader> headers;  // of the final response, in order, names as sent
  std::string body;

  // The first header of that name (case-insensitive), or nullptr.
  const std::string* Header(std::string_view name) const;
};

// Sends the request and reads the whole answer. Any HTTP status is a
// response (the caller judges 4xx/5xx). Errors:
// - InvalidArgument: not an http/https URL, a header with CR/LF or without a
//   name, an empty method, a time-out below 1 ms;
// - Timeout: the total time-out ran out;
// - Io with osError EFBIG (IsTooLarge): the body exceeded maxResponseBytes;
// - AccessDenied: the peer's certificate or host name did not check out;
// - Io: name resolution, connection or transfer failed (curl's text in the message).
support::Result<HttpResponse> SendHttpRequest(const HttpRequest& request);

// The URL for messages: scheme, host, port and path; user information, query
// and fragment left out. A password may hold "/", "?", "#" or "@", so all up
// to the last "@" counts as user information; when that reaches past the
// host, "***@" stands for it ("https://u:ge/heim@host/a" -> "https://***@host/a").
std::string UrlForDisplay(std::string_view url);

// True when the error is the response-size limit of SendHttpRequest.
bool IsTooLarge(const support::Error& error);

}  // namespace net
