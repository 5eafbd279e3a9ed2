/*
 * Wraps a parsed tree in a Document and Node handles that share ownership of it through a
 * shared_ptr, so a Node keeps the tree alive even after its Document goes. Loading always goes
 * through ParseDocument with the restricted settings. Nodes read names, text and attributes as
 * CP1252, convert caller strings to UTF-8 for lookups, and run XPath relative to themselves.
 * Remove edits the tree in place. Save serialises the whole tree and writes it atomically.
 */
#include "xml/XmlDom.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "support/CodePage.h"
#include "xml/XmlInternal.h"

namespace xml {
namespace {

// xmlNodeGetContent returns a fresh copy of all descendant text, so it is converted first and then
// freed.
std::string NodeText(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = FromXml(content);
  xmlFree(content);
  return text;
}

}  // namespace

std::string Node::Name() const {
  if (!m_node) return {};
  std::string name = FromXml(m_node->name);
  // A prefixed element gives "p:item"; an element in a default namespace has no prefix and keeps
  // the bare "item".
  if (m_node->ns && m_node->ns->prefix) name = FromXml(m_node->ns->prefix) + ":" + name;
  return name;
}

std::string Node::Text() const { return m_node ? NodeText(m_node) : std::string(); }

std::string Node::Attribute(const std::string& name) const {
  if (!m_node || m_node->type != XML_ELEMENT_NODE) return {};
  // The CP1252 name is converted to UTF-8 for the lookup. A missing attribute gives a null value,
  // which FromXml turns into "", so only HasAttribute tells missing from empty.
  xmlChar* v = xmlGetProp(m_node, detail::X(support::AnsiToUtf8(name)));
  std::string value = FromXml(v);
  xmlFree(v);
  return value;
}

bool Node::HasAttribute(const std::string& name) const {
  return m_node && m_node->type == XML_ELEMENT_NODE &&
         xmlHasProp(m_node, detail::X(support::AnsiToUtf8(name))) != nullptr;
}

std::vector<Node> Node::Children() const {
  std::vector<Node> out;
  if (!m_node) return out;
  // Only element children are kept; indentation text, comments and processing instructions are
  // skipped.
  for (xmlNodePtr c = m_node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) out.push_back(Node(m_doc, c));
  }
  return out;
}

std::string Node::OwnText() const {
  std::string text;
  if (!m_node) return text;
  // Only direct text and CDATA count: for <a>x<b>y</b>z</a> this gives "xz", while Text gives
  // "xyz".
  for (xmlNodePtr c = m_node->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) text += FromXml(c->content);
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> Node::Attributes() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!m_node || m_node->type != XML_ELEMENT_NODE) return out;
  for (xmlAttrPtr a = m_node->properties; a; a = a->next) {
    std::string name = FromXml(a->name);
    if (a->ns && a->ns->prefix) name = FromXml(a->ns->prefix) + ":" + name;
    // Joins the value's child nodes into one allocated string, with entity references replaced by
    // their content (inLine 1).
    xmlChar* v = xmlNodeListGetString(m_doc.get(), a->children, 1);
    out.emplace_back(std::move(name), FromXml(v));
    xmlFree(v);
  }
  return out;
}

std::vector<Node> Node::SelectNodes(const std::string& xpath) const {
  std::vector<Node> out;
  if (!m_node || xpath.empty()) return out;
  // A fresh context is made per call and freed at the end, so calls share no evaluation state.
  xmlXPathContextPtr ctx = xmlXPathNewContext(m_doc.get());
  if (!ctx) return out;
  // Relative expressions such as "item" resolve from this node, not from the root.
  ctx->node = m_node;
  ctx->error = [](void*, xmlErrorPtr) {};  // a bad expression selects nothing, quietly
  // Prefixes used in the document's root are usable in expressions.
  if (xmlNsPtr* list = xmlGetNsList(m_doc.get(), m_node)) {
    // A declaration without a prefix (a default namespace) is skipped, so elements in a default
    // namespace can only be matched through a prefix that is also in scope.
    for (xmlNsPtr* ns = list; *ns; ++ns) {
      if ((*ns)->prefix) xmlXPathRegisterNs(ctx, (*ns)->prefix, (*ns)->href);
    }
    xmlFree(list);
  }
  xmlXPathObjectPtr res = xmlXPathEvalExpression(detail::X(support::AnsiToUtf8(xpath)), ctx);
  // A number, string or boolean result, or a null result from a failed compile, adds nothing to
  // the list.
  if (res && res->type == XPATH_NODESET && res->nodesetval) {
    for (int i = 0; i < res->nodesetval->nodeNr; ++i) {
      // Each Node holds a copy of the shared_ptr, so the returned handles stay usable after the
      // context is freed below.
      out.push_back(Node(m_doc, res->nodesetval->nodeTab[i]));
    }
  }
  xmlXPathFreeObject(res);
  xmlXPathFreeContext(ctx);
  return out;
}

Node Node::SelectSingleNode(const std::string& xpath) const {
  auto nodes = SelectNodes(xpath);
  return nodes.empty() ? Node() : nodes.front();
}

std::string Node::SelectText(const std::string& xpath) const {
  // An empty expression means this node. A non-empty one that selects nothing gives a null Node,
  // whose Text is "".
  if (xpath.empty()) return Text();
  return SelectSingleNode(xpath).Text();
}

bool Node::Remove() {
  // Null handles, parentless nodes and the document node are left alone and give false.
  if (!m_node || !m_node->parent || m_node->type == XML_DOCUMENT_NODE) return false;
  // Drop the indentation in front of the node too, so the saved file has no
  // empty line where the element was.
  xmlNodePtr prev = m_node->prev;
  // Only a blank text node directly before the element is dropped. For "\n  <b/>", the newline and
  // indent go, and the white space after stays.
  if (prev && xmlIsBlankNode(prev)) {
    xmlUnlinkNode(prev);
    xmlFreeNode(prev);
  }
  xmlUnlinkNode(m_node);
  xmlFreeNode(m_node);
  // Only this handle is nulled; other copies that point at the same node must not be used any
  // more.
  m_node = nullptr;
  return true;
}

support::Status Document::Load(const std::string& path) {
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(path));
  if (!bytes) {
    m_doc.reset();
    // A read failure has no position, so line and column are 0 and only the path is named.
    m_problem = XmlProblem{0, 0, "Datei nicht lesbar: " + support::AnsiToUtf8(path)};
    return bytes.error();
  }
  return LoadBytes(*bytes);
}

support::Status Document::LoadBytes(const std::string& bytes) {
  // The old tree and problem are dropped before parsing, so a failed load leaves IsLoaded false
  // rather than keeping the old document.
  m_doc.reset();
  m_problem = {};
  auto doc = detail::ParseDocument(bytes, nullptr, nullptr, &m_problem);
  if (!doc) return doc.error();
  // Ownership moves into a shared_ptr with xmlFreeDoc as its deleter, so Node handles can share
  // the tree.
  m_doc = std::shared_ptr<_xmlDoc>(doc->release(), xmlFreeDoc);
  return {};
}

support::Status Document::LoadText(const std::string& ansiText) {
  m_doc.reset();
  m_problem = {};
  // The text is converted to UTF-8 and parsed with UTF-8 forced.
  auto doc = detail::ParseDocument(support::AnsiToUtf8(ansiText), nullptr, "UTF-8", &m_problem);
  if (!doc) return doc.error();
  m_doc = std::shared_ptr<_xmlDoc>(doc->release(), xmlFreeDoc);
  return {};
}

std::string Document::SaveToBytes() const {
  if (!m_doc) return {};
  xmlChar* mem = nullptr;
  int size = 0;
  // Writes in the encoding recorded at parse time, or UTF-8 when none was recorded. Format 0 adds
  // no indentation, so untouched white space stays as it was parsed.
  const char* enc = m_doc->encoding ? reinterpret_cast<const char*>(m_doc->encoding) : "UTF-8";
  xmlDocDumpFormatMemoryEnc(m_doc.get(), &mem, &size, enc, 0);
  std::string out = mem ? std::string(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size))
                        : std::string();
  xmlFree(mem);
  return out;
}

support::Status Document::Save(const std::string& path) const {
  if (!m_doc) return support::MakeError(support::Errc::InvalidArgument, "no document loaded");
  std::string bytes = SaveToBytes();
  // SaveToBytes returns "" when serialisation yields no buffer; this is how that case is detected.
  if (bytes.empty()) return support::MakeError(support::Errc::Internal, "document could not be serialised");
  return WriteFileAtomic(compat::MapPath(path), bytes);
}

Node Document::Root() const {
  // An unloaded document gives a null Node, so the selection helpers on Document return empty
  // results.
  return m_doc ? Node(m_doc, xmlDocGetRootElement(m_doc.get())) : Node();
}

}  // namespace xml
