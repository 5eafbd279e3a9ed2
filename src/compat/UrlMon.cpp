// The only unit that calls uriparser.
#include "compat/UrlMon.h"

#include <uriparser/Uri.h>

#include <cctype>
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
  support::Result<std::string> Normalized() {
    if (uriNormalizeSyntaxA(&m_uri) != URI_SUCCESS)
      return support::MakeError(support::Errc::Parse, "URL cannot be normalised");
    int chars = 0;
    if (uriToStringCharsRequiredA(&m_uri, &chars) != URI_SUCCESS)
      return support::MakeError(support::Errc::Parse, "URL cannot be written");
    std::string out(static_cast<size_t>(chars) + 1, '\0');
    if (uriToStringA(out.data(), &m_uri, chars + 1, nullptr) != URI_SUCCESS)
      return support::MakeError(support::Errc::Parse, "URL cannot be written");
    out.resize(static_cast<size_t>(chars));
    return out;
  }

 private:
  std::string m_text;
  UriUriA m_uri{};
  bool m_parsed = false;
};

// "." and ".." segments of a Windows path resolved below its drive or share,
// which ".." never leaves (as Windows resolves them).
std::string ResolveDots(const std::string& path) {
  size_t rootEnd = 3;  // "C:\"
  if (path[0] == '\\') {
    size_t share = path.find('\\', 2);
    size_t end = share == std::string::npos ? std::string::npos : path.find('\\', share + 1);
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

}  // namespace

support::Result<std::string> UrlScheme(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSchemeChar(text[i], i == 0)) ++i;
  if (i < 2 || i >= text.size() || text[i] != ':')
    return support::MakeError(support::Errc::NotFound, "no scheme in " + std::string(text));
  return std::string(text.substr(0, i));
}

support::Result<std::string> CanonicalizeUrl(std::string_view text) {
  std::string url(text);
  if (IsWindowsPath(text)) {
    std::string path(text);
    for (char& c : path)
      if (c == '/') c = '\\';
    path = ResolveDots(path);
    // Each byte may become a three-character escape; the scheme and slashes add 8.
    std::vector<char> buffer(path.size() * 3 + 9, '\0');
    if (uriWindowsFilenameToUriStringA(path.c_str(), buffer.data()) != URI_SUCCESS) return NotAUrl(text);
    url = buffer.data();
  } else if (auto path = PathFromUrl(text)) {
    // A file URL's dots are resolved on its path, below its drive.
    return CanonicalizeUrl(*path);
  }
  ParsedUri uri;
  if (!uri.Parse(url) || uri.HasDriveLetterScheme()) return NotAUrl(text);
  return uri.Normalized();
}

support::Result<std::string> PathFromUrl(std::string_view url) {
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
  return ResolveDots(path);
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
