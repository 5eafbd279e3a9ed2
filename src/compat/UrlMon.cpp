// The only unit that calls uriparser.
#include "compat/UrlMon.h"

#include <uriparser/Uri.h>

#include <cctype>
#include <optional>
#include <vector>

#include "compat/PathMap.h"

namespace compat {
namespace {

bool IsSchemeChar(char c, bool first) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return false;
  if (std::isalpha(u)) return true;
  return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

bool IsWindowsPath(std::string_view text) {
  bool drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
               (text[2] == '\\' || text[2] == '/');
  bool share = text.size() >= 3 && text[0] == '\\' && text[1] == '\\' && text[2] != '\\';
  return drive || share;
}

// A server or share named "." or ".." names no share: dots above the share
// would leave it (and the workstation root it maps into).
bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

// A parsed URL, freed with the object.
class ParsedUri {
 public:
  ParsedUri() = default;
  ~ParsedUri() {
    if (m_parsed) uriFreeUriMembersA(&m_uri);
  }
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;

  // The parsed URL points into its text, which the object keeps.
  bool Parse(std::string_view text) {
    m_text = text;
    const char* error = nullptr;
    m_parsed = uriParseSingleUriExA(&m_uri, m_text.data(), m_text.data() + m_text.size(), &error) == URI_SUCCESS;
    return m_parsed;
  }
  UriUriA* Get() { return &m_uri; }
  // A one-letter scheme is a drive letter to Windows, never a scheme.
  bool HasDriveLetterScheme() const {
    return m_uri.scheme.first && m_uri.scheme.afterLast - m_uri.scheme.first == 1;
  }
  void Adopt() { m_parsed = true; }  // m_uri was filled by another call
  // The normalised text; a file URL whose host is "." or ".." (also once
  // escapes are undone) names no share and is refused.
  support::Result<std::string> Normalized() {
    if (uriNormalizeSyntaxA(&m_uri) != URI_SUCCESS)
      return support::MakeError(support::Errc::Parse, "URL cannot be normalised");
    if (IsDotName(Text(m_uri.hostText)) && NamesEqualNoCase(Text(m_uri.scheme), "file"))
      return support::MakeError(support::Errc::Parse, "a file URL names no share: host " + std::string(Text(m_uri.hostText)));
    int chars = 0;
    if (uriToStringCharsRequiredA(&m_uri, &chars) != URI_SUCCESS)
      return support::MakeError(support::Errc::Parse, "URL cannot be written");
    std::string out(static_cast<size_t>(chars) + 1, '\0');
    if (uriToStringA(out.data(), &m_uri, chars + 1, nullptr) != URI_SUCCESS)
      return support::MakeError(support::Errc::Parse, "URL cannot be written");
    out.resize(static_cast<size_t>(chars));
    KeepPathAPath(out);
    return out;
  }

 private:
  // The parser's dot removal leaves paths that read differently once written
  // and read again: a "./" kept for a segment that ".." then removed, a colon
  // brought into the first segment of a relative reference, where it reads
  // as a scheme ("f/../javascript:x"), a path left starting with "//" without
  // a host, where it reads as one ("file:.//x"). So a path without a host
  // loses its leading "./", starts with one "/" at most (as RFC 3986 resolves
  // ".//x") and gets "./" back only before such a colon.
  void KeepPathAPath(std::string& out) const {
    if (m_uri.hostText.first) return;
    const size_t path = m_uri.scheme.first ? Text(m_uri.scheme).size() + 1 : 0;
    while (out.compare(path, 2, "./") == 0) out.erase(path, 2);
    if (out.compare(path, 2, "//") == 0) {
      size_t end = out.find_first_not_of('/', path);
      out.erase(path, (end == std::string::npos ? out.size() : end) - path - 1);
    } else if (path == 0 && out.substr(0, out.find_first_of("/?#")).find(':') != std::string::npos) {
      out.insert(0, "./");
    }
  }
  static std::string_view Text(const UriTextRangeA& range) {
    return range.first ? std::string_view(range.first, static_cast<size_t>(range.afterLast - range.first))
                       : std::string_view();
  }

  std::string m_text;
  UriUriA m_uri{};
  bool m_parsed = false;
};

// "." and ".." segments of a Windows path resolved below its drive or share,
// which ".." never leaves (as Windows resolves them); nullopt for a share
// path without a usable server or share name.
std::optional<std::string> ResolveDots(const std::string& path) {
  size_t rootEnd = 3;  // "C:\"
  if (path[0] == '\\') {
    size_t share = path.find('\\', 2);
    std::string_view server = std::string_view(path).substr(2, share == std::string::npos ? share : share - 2);
    if (server.empty() || IsDotName(server)) return std::nullopt;
    if (share == std::string::npos) return path;
    size_t end = path.find('\\', share + 1);
    if (IsDotName(std::string_view(path).substr(share + 1, end == std::string::npos ? end : end - share - 1)))
      return std::nullopt;
    if (end == std::string::npos) return path;
    rootEnd = end + 1;
  }
  std::vector<std::string> segments;
  for (size_t start = rootEnd; start <= path.size();) {
    size_t end = path.find('\\', start);
    std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != "." && !(segment.empty() && end != std::string::npos)) {
      segments.push_back(segment);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out = path.substr(0, rootEnd);
  for (size_t i = 0; i < segments.size(); ++i) out += (i ? "\\" : "") + segments[i];
  return out;
}

support::Error NotAUrl(std::string_view text) {
  return support::MakeError(support::Errc::Parse, "not a URL: " + std::string(text));
}

support::Error NoShare(support::Errc code, std::string_view text) {
  return support::MakeError(code, "no server or share name in " + std::string(text));
}

// The Windows path a file URL names, its dots not yet resolved;
// InvalidArgument when it is no file URL naming a drive or share.
support::Result<std::string> WindowsPathOf(std::string_view url) {
  auto scheme = UrlScheme(url);
  if (!scheme || !NamesEqualNoCase(*scheme, "file"))
    return support::MakeError(support::Errc::InvalidArgument, "not a file URL: " + std::string(url));
  ParsedUri uri;
  if (!uri.Parse(url)) return NotAUrl(url);
  std::string lower = "file" + std::string(url.substr(4));
  std::vector<char> buffer(lower.size() + 1, '\0');
  if (uriUriStringToWindowsFilenameA(lower.c_str(), buffer.data()) != URI_SUCCESS) return NotAUrl(url);
  std::string path = buffer.data();
  if (!IsWindowsPath(path))
    return support::MakeError(support::Errc::InvalidArgument, "file URL names no drive or share: " + std::string(url));
  return path;
}

}  // namespace

support::Result<std::string> UrlScheme(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSchemeChar(text[i], i == 0)) ++i;
  if (i < 2 || i >= text.size() || text[i] != ':')
    return support::MakeError(support::Errc::NotFound, "no scheme in " + std::string(text));
  return std::string(text.substr(0, i));
}

namespace {

support::Result<std::string> CanonicalOnce(std::string_view text) {
  std::string url(text);
  if (IsWindowsPath(text)) {
    std::string path(text);
    for (char& c : path)
      if (c == '/') c = '\\';
    auto resolved = ResolveDots(path);
    if (!resolved) return NoShare(support::Errc::Parse, text);
    path = std::move(*resolved);
    // Each byte may become a three-character escape; the scheme and slashes add 8.
    std::vector<char> buffer(path.size() * 3 + 9, '\0');
    if (uriWindowsFilenameToUriStringA(path.c_str(), buffer.data()) != URI_SUCCESS) return NotAUrl(text);
    url = buffer.data();
  } else if (auto path = WindowsPathOf(text)) {
    // A file URL's dots are resolved on its path, below its drive or share.
    return CanonicalOnce(*path);
  }
  ParsedUri uri;
  if (!uri.Parse(url) || uri.HasDriveLetterScheme()) return NotAUrl(text);
  return uri.Normalized();
}

}  // namespace

support::Result<std::string> CanonicalizeUrl(std::string_view text) {
  auto canonical = CanonicalOnce(text);
  if (!canonical) return canonical;
  // A form the parser reads back as another URL (odd runs of slashes and dot
  // segments) is no canonical form: such text is refused, not made into
  // something it did not say.
  auto again = CanonicalOnce(*canonical);
  if (!again || *again != *canonical)
    return support::MakeError(support::Errc::Parse, "no canonical form for " + std::string(text));
  return canonical;
}

support::Result<std::string> PathFromUrl(std::string_view url) {
  auto path = WindowsPathOf(url);
  if (!path) return path.error();
  auto resolved = ResolveDots(*path);
  if (!resolved) return NoShare(support::Errc::InvalidArgument, url);
  return std::move(*resolved);
}

support::Result<std::string> CombineUrl(std::string_view base, std::string_view relative) {
  if (UrlScheme(relative)) return CanonicalizeUrl(relative);
  ParsedUri baseUri, relUri, combined;
  if (!baseUri.Parse(base)) return NotAUrl(base);
  if (!relUri.Parse(relative)) return NotAUrl(relative);
  if (uriAddBaseUriA(combined.Get(), relUri.Get(), baseUri.Get()) != URI_SUCCESS)
    return support::MakeError(support::Errc::Parse, "cannot resolve " + std::string(relative) + " against " +
                                                        std::string(base));
  combined.Adopt();
  return combined.Normalized();
}

bool IsScriptUrl(std::string_view url) {
  auto scheme = UrlScheme(url);
  return scheme && (NamesEqualNoCase(*scheme, "javascript") || NamesEqualNoCase(*scheme, "vbscript") ||
                    NamesEqualNoCase(*scheme, "data"));
}

}  // namespace compat
