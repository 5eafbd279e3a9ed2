// What the headless browser control needs of an HTML page: its title, its
// base address and its links. Read with libxml2's HTML parser, which accepts
// the tag soup real pages are; nothing is loaded from anywhere (no network,
// no entities, no external subset), scripts are not run.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xml {

struct HtmlLink {
  std::string text;    // the link's text, blanks and line breaks collapsed to one blank, trimmed
  std::string href;    // as written (entities decoded)
  std::string target;  // the target attribute ("_blank", a frame name, or empty)
};

struct HtmlPage {
  std::string title;  // of the first <title>, collapsed like link texts
  std::string base;   // href of the first <base>, empty when none
  std::vector<HtmlLink> links;  // every <a href> and <area href>, in document order
};

// Reads a page. `encoding`: the bytes' encoding when the caller knows it
// ("windows-1252" for the library's own texts), empty to let the page say
// (a <meta> charset; windows-1252 when it says nothing). Texts come back
// CP1252. Bytes that are no HTML at all give an empty page.
HtmlPage ReadHtmlPage(std::string_view bytes, const std::string& encoding = {});

}  // namespace xml
