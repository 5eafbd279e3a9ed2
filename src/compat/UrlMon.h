// The URL moniker library's parser (urlmon's CoInternetParseUrl and
// CoInternetCombineUrl) for the few actions this library uses. Texts are
// CP1252; percent escapes stand for CP1252 bytes.
//
//  - Scheme: the letters before the first ':' when they form a scheme
//    (a letter, then letters, digits, '+', '-', '.') of two characters or
//    more, so a drive letter ("C:\x") is no scheme and "localhost:8080" has
//    the scheme "localhost". The rest of the text is not looked at.
//  - Canonical form: an absolute Windows path ("C:\a b\x.htm", "C:/x",
//    "\\srv\share\x") becomes a file URL ("file:///C:/a%20b/x.htm",
//    "file://srv/share/x"); any other text must be a valid URL or relative
//    reference (RFC 3986). Both are normalised: scheme and host in lower
//    case, "." and ".." segments resolved (".." never climbs above the
//    first segment), needless escapes removed. A path without a host loses
//    a leading "./", starts with one "/" at most and keeps "./" only before
//    a colon that would read as a scheme; text whose canonical form would
//    still read back as another URL is refused.
//  - Server and share are names, never "." or "..": a Windows path or a
//    file URL with such a server or share ("\\..\..\x", "file://../x",
//    "file://srv/./x", also escaped: "file://%2E%2E/x") is refused, so no
//    canonical form or path climbs above the shares.
//  - File path of a URL: only for file URLs that name a drive or a share
//    ("C:\a b\x.htm", "\\srv\share\x"); a file URL without either
//    ("file:///etc/passwd") names no Windows path and is refused.
#pragma once
#include <string>
#include <string_view>

#include "support/Result.h"

namespace compat {

// NotFound when `text` has no scheme.
support::Result<std::string> UrlScheme(std::string_view text);
// Parse when `text` is neither a Windows path nor a URL, or when its
// canonical form would read back as another URL (a canonical form is always
// its own canonical form).
support::Result<std::string> CanonicalizeUrl(std::string_view text);
// InvalidArgument when `url` is not a file URL naming a drive or share path.
support::Result<std::string> PathFromUrl(std::string_view url);
// `relative` resolved against `base` (an absolute URL); a relative text with
// a scheme is returned canonicalised. Parse when either does not parse.
support::Result<std::string> CombineUrl(std::string_view base, std::string_view relative);

// True for "javascript:", "vbscript:" and "data:" addresses (any case): text
// that a browser would run or show as a page of its own, never a place to open.
bool IsScriptUrl(std::string_view url);

}  // namespace compat
