/*
 * Extracts title, base address and links from HTML bytes. libxml2 parses them into a tree with
 * network access off, and a recursive walk picks the first <title>, the first <base href> and
 * every <a href> or <area href>. Texts are converted from UTF-8 to CP1252, and titles and link
 * texts have their whitespace collapsed.
 */
#include "xml/HtmlPage.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

#include "support/CodePage.h"

namespace xml {
namespace {

// Frees the parsed document on every return path.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Drops leading and trailing whitespace and turns each inner run into one blank, so "\n a \t b \n"
// gives "a b". A blank is only owed once text exists, and it is written only before the next
// character.
std::string Collapse(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Text of a node and everything below it, CP1252.
std::string TextOf(xmlNode* node) {
  // All descendant text is joined, so markup inside a link, such as <b>, still contributes its
  // words.
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return support::Utf8ToAnsi(text);
}

std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return support::Utf8ToAnsi(text);
}

bool Named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

void Walk(xmlNode* node, HtmlPage& page, bool& titleSeen, bool& baseSeen) {
  for (; node; node = node->next) {
    if (Named(node, "title") && !titleSeen) {
      page.title = Collapse(TextOf(node));
      titleSeen = true;
    } else if (Named(node, "base") && !baseSeen && xmlHasProp(node, reinterpret_cast<const xmlChar*>("href"))) {
      page.base = Attribute(node, "href");
      baseSeen = true;
    } else if ((Named(node, "a") || Named(node, "area")) && xmlHasProp(node, reinterpret_cast<const xmlChar*>("href"))) {
      // An image-map area has no content, so its alt text stands in for the link text.
      std::string text = Named(node, "area") ? Attribute(node, "alt") : TextOf(node);
      page.links.push_back({Collapse(text), Attribute(node, "href"), Attribute(node, "target")});
    }
    // Descends below matched elements too, so a link nested inside another is reported as well;
    // text and comment nodes are not descended.
    if (node->type == XML_ELEMENT_NODE) Walk(node->children, page, titleSeen, baseSeen);
  }
}

}  // namespace

HtmlPage ReadHtmlPage(std::string_view bytes, const std::string& encoding) {
  HtmlPage page;
  // Empty input, or more bytes than the parser's int length can hold, gives an empty page.
  if (bytes.empty() || bytes.size() > INT_MAX) return page;
  const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NOBLANKS;
  std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                      encoding.empty() ? nullptr : encoding.c_str(), options));
  if (!doc) return page;
  bool titleSeen = false, baseSeen = false;
  Walk(xmlDocGetRootElement(doc.get()), page, titleSeen, baseSeen);
  return page;
}

}  // namespace xml
