// The URL parser's rules, one table per action; each row says why.
#include "compat/UrlMon.h"

#include <gtest/gtest.h>

namespace {

// Each row gives an input, the expected output or nullptr for a failure, and the reason shown when
// the row fails.
struct Row {
  const char* in;
  const char* out;  // nullptr: the action fails
  const char* why;
};

// For a failure row, Check requires an error and prints any value that came back by mistake.
// Otherwise it requires success and the exact expected text.
void Check(const Row& row, const support::Result<std::string>& got) {
  if (!row.out) {
    EXPECT_FALSE(got.ok()) << row.why << ": " << row.in << " gave " << (got ? *got : "");
  } else {
    ASSERT_TRUE(got.ok()) << row.why << ": " << row.in << ": " << got.error().message;
    EXPECT_EQ(*got, row.out) << row.why;
  }
}

// The scheme is the text before the first colon, taken as written. It must start with a letter and
// contain no blank, and a single letter before the colon counts as a drive, not a scheme.
TEST(UrlMonTest, Scheme) {
  const Row rows[] = {
      {"http://x.de", "http", "plain scheme"},
      {"HTTP://X.DE", "HTTP", "kept as written"},
      {"mailto:a@b.de", "mailto", "no slashes needed"},
      {"localhost:8080", "localhost", "a host and port reads as a scheme, as on Windows"},
      {"C:\\Mox\\a.htm", nullptr, "a drive letter is no scheme"},
      {"www.example.de", nullptr, "no colon"},
      {"1http://x", nullptr, "a scheme starts with a letter"},
      {"ht tp://x", nullptr, "no blanks in a scheme"},
      {"", nullptr, "empty"},
  };
  for (const auto& row : rows) Check(row, compat::UrlScheme(row.in));
}

// Rows marked url_fuzz are inputs whose canonical form changed meaning, for example gaining a
// scheme or a host. Such inputs must now either keep their meaning or fail.
TEST(UrlMonTest, Canonicalize) {
  const Row rows[] = {
      {"C:\\Mox\\a b.htm", "file:///C:/Mox/a%20b.htm", "drive path, blank escaped"},
      {"C:/Mox/x.htm", "file:///C:/Mox/x.htm", "forward slashes"},
      {"C:\\Mox\\a#1%.htm", "file:///C:/Mox/a%231%25.htm", "# and % escaped, so they stay part of the name"},
      {"C:\\Mox\\x\\..\\y.htm", "file:///C:/Mox/y.htm", "dot segments resolved"},
      {"C:\\a\\..\\..\\b.htm", "file:///C:/b.htm", "\"..\" stops at the drive"},
      {"file:///C:/a/../../b.htm", "file:///C:/b.htm", "also in a file URL"},
      {"\\\\srv\\share\\x.htm", "file://srv/share/x.htm", "share"},
      {"C:\\M\xFC.htm", "file:///C:/M%FC.htm", "CP1252 byte escaped"},
      {"HTTP://Www.Example.DE/a/./b/../c", "http://www.example.de/a/c", "scheme and host lower case"},
      {"www.example.de", "www.example.de", "a relative reference stays"},
      {"http://a b", nullptr, "a blank is no URL"},
      {"R:..//x", nullptr, "a drive-relative path is no URL (found by url_fuzz)"},
      {"f/../javascript:x", "./javascript:x", "resolving dots brings no scheme (found by url_fuzz)"},
      {"mailto:.//x", "mailto:/x", "nor a host (found by url_fuzz)"},
      {"file:///.//././/.e//.//./", nullptr, "a form read back as another URL is none (found by url_fuzz)"},
      {"\\\\..\\..\\x.htm", nullptr, "\"..\" is no server name"},
      {"\\\\srv\\.\\x.htm", nullptr, "nor \".\" a share name"},
      {"file://../../x.htm", nullptr, "nor a file URL's host"},
      {"file://%2E%2E/x.htm", nullptr, "also escaped"},
      {"file://.e:/./19", nullptr, "nor a file URL's share (found by url_fuzz)"},
  };
  for (const auto& row : rows) {
    Check(row, compat::CanonicalizeUrl(row.in));
    // Each expected output is fed back in and must come out unchanged. For example, "a%20b" must
    // not be escaped again into "a%2520b".
    if (row.out) Check({row.out, row.out, "a canonical form is its own canonical form"}, compat::CanonicalizeUrl(row.out));
  }
}

// Only file URLs with a drive or a share turn into paths. Escapes are undone and "..", seen from
// the drive root, stays at the root.
TEST(UrlMonTest, PathFromUrl) {
  const Row rows[] = {
      {"file:///C:/Mox/a%20b.htm", "C:\\Mox\\a b.htm", "escapes undone"},
      {"FILE:///C:/Mox/x.htm", "C:\\Mox\\x.htm", "scheme in capitals"},
      {"file://srv/share/x.htm", "\\\\srv\\share\\x.htm", "share"},
      {"file:///C:/a/../../../Windows/x", "C:\\Windows\\x", "\"..\" never climbs above the drive"},
      {"file:///etc/passwd", nullptr, "no drive and no share: not a path of the workstation"},
      {"file://../../x.htm", nullptr, "\"..\" is no server name"},
      {"file://./share/x.htm", nullptr, "nor \".\""},
      {"http://x.de/a", nullptr, "not a file URL"},
      {"C:\\Mox\\x.htm", nullptr, "a path is no URL"},
  };
  for (const auto& row : rows) Check(row, compat::PathFromUrl(row.in));
}

TEST(UrlMonTest, CombineAndScripts) {
  // The "../" is resolved against the base's folder: the folder of "/Mox/a/b.htm" is "/Mox/a/",
  // and going one up gives "/Mox/c.htm".
  EXPECT_EQ(*compat::CombineUrl("file:///C:/Mox/a/b.htm", "../c.htm"), "file:///C:/Mox/c.htm");
  // An absolute reference replaces the base entirely and is canonicalized, so its scheme and host
  // become lower case.
  EXPECT_EQ(*compat::CombineUrl("file:///C:/Mox/a/b.htm", "HTTP://X.DE/"), "http://x.de/");
  // A reference that does not canonicalize makes the whole combination fail.
  EXPECT_FALSE(compat::CombineUrl("file:///C:/x.htm", "a b").ok());
  EXPECT_FALSE(compat::CombineUrl("file:///C:/Mox/a.htm", "//../x.htm").ok()) << "a host \"..\" names no share";
  // The scheme is compared without regard to case. "java:" and "about:" are no script schemes.
  for (const char* s : {"javascript:alert(1)", "JavaScript:x", "vbscript:x", "data:text/html,<b>x</b>"})
    EXPECT_TRUE(compat::IsScriptUrl(s)) << s;
  for (const char* s : {"http://x", "file:///C:/x", "java:x", "about:blank"}) EXPECT_FALSE(compat::IsScriptUrl(s)) << s;
}

}  // namespace
