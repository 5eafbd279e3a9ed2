/*
 * Implements a headless browser control. Navigate checks an address, announces it through
 * Navigating, and Load reads it: "about:blank" directly, file URLs through ReadFileUrl, which
 * takes data-path files from the database store and other files from disk inside the workstation
 * root. Show parses the bytes into m_page, records the address and raises TitleChanged and
 * LoadCompleted. ClickLink resolves a link against the page's base and address, offers other
 * targets to NewWindow, then calls Navigate. m_error holds why the last navigation loaded nothing
 * and is cleared by each Show.
 */
#include "host/dialog/WPFWebBrowser.h"

#include <filesystem>
#include <system_error>

#include "compat/PathMap.h"
#include "compat/UrlMon.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "support/CodePage.h"

namespace {

namespace fs = std::filesystem;

// The largest page the control reads.
constexpr std::uintmax_t kMaxPageBytes = 32u << 20;

support::Error Refused(const std::string& url, const std::string& why) {
  return support::MakeError(support::Errc::AccessDenied, support::AnsiToUtf8(url) + " is not opened: " + why);
}

// Any filesystem error counts as outside. The root must exist; the file may not, since
// weakly_canonical resolves only the part that exists.
bool InsideRoot(const fs::path& file) {
  std::error_code ec;
  fs::path root = fs::canonical(compat::RootDir(), ec);
  if (ec) return false;
  fs::path real = fs::weakly_canonical(file, ec);
  if (ec) return false;
  // Compares whole path components: with root /ws, /ws/../etc/x becomes /etc/x and differs at
  // "etc", and /wsx differs from /ws because the components differ.
  auto [rootEnd, realIt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return rootEnd == root.end();
}

// The bytes of a file URL the user may read; AccessDenied for a file the
// control must not open, NotFound for a missing one.
support::Result<std::string> ReadFileUrl(const std::string& url) {
  auto path = compat::PathFromUrl(url);
  if (!path) return Refused(url, path.error().message);
  if (ContainsMoxDataPath(*path)) {
    std::string bytes;
    // A store failure is reported as NotFound, carrying the store's last error text.
    if (!LoadBinaryDB(*path, bytes)) return support::MakeError(support::Errc::NotFound, GetLastDBFileError());
    return bytes;
  }
  fs::path file = compat::MapPath(*path);
  if (!InsideRoot(file)) return Refused(url, "the file lies outside the workstation");
  std::error_code ec;
  // Checked after the root test, so a file outside the root is refused rather than reported
  // missing; a directory counts as missing.
  if (!fs::is_regular_file(file, ec))
    return support::MakeError(support::Errc::NotFound, support::AnsiToUtf8(*path) + " does not exist");
  auto bytes = compat::posix::ReadWholeFile(file, kMaxPageBytes);
  // Only EACCES becomes AccessDenied; other read errors pass through with their own code.
  if (!bytes && bytes.error().osError == EACCES) return Refused(url, "the user may not read it");
  return bytes;
}

// An href as browsers take it: surrounding blanks and controls dropped, tabs
// and line breaks inside removed (so "java\tscript:" is seen as what it is).
std::string CleanHref(std::string_view href) {
  // " java\tscript:x " becomes "javascript:x": inner tabs and breaks go first, then leading and
  // trailing bytes up to 0x20.
  std::string out;
  for (char c : href)
    if (c != '\t' && c != '\r' && c != '\n') out += c;
  size_t start = 0, end = out.size();
  while (start < end && static_cast<unsigned char>(out[start]) <= 0x20) ++start;
  while (end > start && static_cast<unsigned char>(out[end - 1]) <= 0x20) --end;
  return out.substr(start, end - start);
}

bool IsOwnWindow(const std::string& target) {
  // Names are compared without case, so "_SELF" also keeps the link in this control.
  return target.empty() || compat::NamesEqualNoCase(target, "_self") || compat::NamesEqualNoCase(target, "_top") ||
         compat::NamesEqualNoCase(target, "_parent");
}

}  // namespace

support::Status CWPFWebBrowser::Navigate(const std::string& url, const std::string& additionalText) {
  // These checks come before Navigating, so a refused address is never announced to listeners.
  if (!compat::UrlScheme(url))
    return support::MakeError(support::Errc::InvalidArgument, "not an absolute address: " + support::AnsiToUtf8(url));
  if (compat::IsScriptUrl(url)) return Refused(url, "script addresses are not opened");
  if (compat::NamesEqualNoCase(*compat::UrlScheme(url), "file"))
    if (auto path = compat::PathFromUrl(url); !path) return Refused(url, path.error().message);
  NavigationArgs args{url, additionalText};
  Navigating.Raise(args);
  // A cancelled navigation returns Ok, loads nothing and leaves m_error as it was.
  if (args.cancel) return {};
  return Load(url);
}

// Only called from Navigate, which has already ensured the URL has a scheme, so dereferencing it
// is covered.
support::Status CWPFWebBrowser::Load(const std::string& url) {
  auto scheme = compat::UrlScheme(url);
  if (compat::NamesEqualNoCase(url, "about:blank")) {
    Show(url, {}, {});
    return {};
  }
  if (!compat::NamesEqualNoCase(*scheme, "file")) {
    m_error = support::AnsiToUtf8(url) + " was not loaded: the control does not fetch " + *scheme + " addresses";
    return {};
  }
  auto bytes = ReadFileUrl(url);
  if (!bytes) {
    m_error = bytes.error().message;
    // Only AccessDenied reaches the caller; a missing file is Ok with m_error set.
    if (bytes.error().code == support::Errc::AccessDenied) return bytes.error();
    return {};
  }
  Show(url, *bytes, {});
  return {};
}

void CWPFWebBrowser::Show(const std::string& url, std::string_view bytes, const std::string& encoding) {
  // With no document the old title is empty, so a first page without a title raises no
  // TitleChanged.
  std::string oldTitle = m_hasDocument ? m_page.title : std::string();
  m_page = xml::ReadHtmlPage(bytes, encoding);
  m_location = url;
  m_hasDocument = true;
  m_error.clear();
  if (m_page.title != oldTitle) TitleChanged.Raise(m_page.title);
  LoadCompleted.Raise(url);
}

support::Status CWPFWebBrowser::LoadDocument(std::string_view html) {
  if (!m_hasDocument) return support::MakeError(support::Errc::Unsupported, "the control shows no document yet");
  // Copied because Show assigns m_location from its url argument, which would otherwise be a
  // reference to m_location itself.
  std::string url = m_location;
  Show(url, html, "windows-1252");
  return {};
}

support::Status CWPFWebBrowser::ClickLink(std::string_view text) {
  const xml::HtmlLink* link = nullptr;
  // The first link whose text matches exactly, with case.
  for (const auto& l : m_page.links)
    if (l.text == text) {
      link = &l;
      break;
    }
  if (!link) return support::MakeError(support::Errc::NotFound, "the page has no link '" + support::AnsiToUtf8(text) + "'");
  std::string href = CleanHref(link->href);
  // An empty or fragment-only href is Ok and raises no event.
  if (href.empty() || href[0] == '#') return {};
  if (compat::IsScriptUrl(href)) {
    m_error = "script link not followed";
    return {};
  }
  std::string base = m_location;
  // A base that does not combine with the address is ignored and the address is used instead.
  if (!m_page.base.empty())
    if (auto b = compat::CombineUrl(m_location, m_page.base)) base = *b;
  auto target = compat::CombineUrl(base, href);
  if (!target) {
    m_error = target.error().message;
    return {};
  }
  if (!IsOwnWindow(link->target)) {
    NavigationArgs args{*target, {}};
    NewWindow.Raise(args);
    if (args.cancel) return {};
  }
  // Navigate's failure, including a refused file, only sets m_error: the click itself still
  // returns Ok.
  if (auto st = Navigate(*target); !st) m_error = st.error().message;
  return {};
}
