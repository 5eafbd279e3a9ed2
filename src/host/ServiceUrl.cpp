#include "host/ServiceUrl.h"

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "support/Number.h"

namespace host {
namespace {

constexpr std::string_view kOpen = "{portfile:";
constexpr std::uintmax_t kMaxPortFileBytes = 64;

support::Result<std::string> ReadPort(const std::string& file) {
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(file), kMaxPortFileBytes);
  if (!bytes) return support::MakeError(bytes.error().code, "port file " + file + ": " + bytes.error().message);
  std::string_view text = *bytes;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (!support::ParseInteger(text, 1, 65535))
    return support::MakeError(support::Errc::Parse, "port file " + file + " holds no port");
  return std::string(text);
}

}  // namespace

support::Result<std::string> ExpandServiceUrl(std::string_view url) {
  auto open = url.find(kOpen);
  if (open == std::string_view::npos) return std::string(url);
  auto close = url.find('}', open);
  if (close == std::string_view::npos || url.find(kOpen, close) != std::string_view::npos)
    return support::MakeError(support::Errc::InvalidArgument, "bad port file placeholder in " + std::string(url));
  auto file = url.substr(open + kOpen.size(), close - open - kOpen.size());
  auto port = ReadPort(std::string(file));
  if (!port) return port.error();
  return std::string(url.substr(0, open)) + *port + std::string(url.substr(close + 1));
}

}  // namespace host
