/*
 * Copies a parsed document into an owned tree of CKtXMLElement nodes and searches it by
 * slash-separated child-name paths. Read resets the tree and the error, then parses; Build walks
 * the parsed nodes depth-first and gives each copy its parent pointer. FindElement and
 * FindElements split the path and let Collect match one name per level.
 */
#include "host/xml/CKtSimpleXMLReader.h"

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "xml/XmlDom.h"

namespace {

// Empty segments are dropped, so "/a//b/" yields {"a", "b"} and a path of only slashes yields
// nothing.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

void Collect(const CKtXMLElement& from, const std::vector<std::string>& parts, std::size_t i,
             std::vector<const CKtXMLElement*>& out, bool firstOnly) {
  if (i == parts.size()) {
    out.push_back(&from);
    return;
  }
  for (const auto& child : from.GetChildren()) {
    if (child->GetName() != parts[i]) continue;
    Collect(*child, parts, i + 1, out, firstOnly);
    // With firstOnly, a branch that dies out still lets the loop try the next sibling, so the
    // result is the first full match in document order.
    if (firstOnly && !out.empty()) return;
  }
}

}  // namespace

bool CKtXMLElement::GetAttribute(const std::string& name, std::string& value) const {
  for (const auto& [n, v] : m_attributes) {
    if (n == name) {
      value = v;
      return true;
    }
  }
  return false;
}

// A missing attribute and an empty value both give an empty string here.
std::string CKtXMLElement::GetAttribute(const std::string& name) const {
  std::string value;
  GetAttribute(name, value);
  return value;
}

const CKtXMLElement* CKtXMLElement::FindElement(const std::string& path) const {
  std::vector<const CKtXMLElement*> out;
  auto parts = SplitPath(path);
  // An empty path finds nothing rather than this element.
  if (parts.empty()) return nullptr;
  Collect(*this, parts, 0, out, true);
  return out.empty() ? nullptr : out.front();
}

std::vector<const CKtXMLElement*> CKtXMLElement::FindElements(const std::string& path) const {
  std::vector<const CKtXMLElement*> out;
  auto parts = SplitPath(path);
  if (!parts.empty()) Collect(*this, parts, 0, out, false);
  return out;
}

const CKtXMLElement* CKtXMLElement::FindDescendant(const std::string& name) const {
  // Each child is tested before its own subtree and before its later siblings, which gives
  // document order.
  for (const auto& child : m_children) {
    if (child->m_name == name) return child.get();
    if (const CKtXMLElement* found = child->FindDescendant(name)) return found;
  }
  return nullptr;
}

bool CKtSimpleXMLReader::ReadFile(const std::string& path) {
  auto bytes = compat::posix::ReadWholeFile(compat::MapPath(path));
  // A failed read also drops any earlier tree, so GetRoot is null after it.
  if (!bytes) {
    m_root.reset();
    m_error = "Datei nicht lesbar: " + path;
    return false;
  }
  return Read(*bytes, false);
}

// Depth-first copy; the depth is bounded by libxml2's parser limit.
std::unique_ptr<CKtXMLElement> CKtSimpleXMLReader::Build(const xml::Node& node, const CKtXMLElement* parent) {
  auto element = std::make_unique<CKtXMLElement>();
  element->m_name = node.Name();
  element->m_text = node.OwnText();
  element->m_attributes = node.Attributes();
  element->m_parent = parent;
  // The parent pointer stays valid after the push because moving the unique_ptr does not move the
  // element itself.
  for (const xml::Node& child : node.Children()) element->m_children.push_back(Build(child, element.get()));
  return element;
}

bool CKtSimpleXMLReader::Read(const std::string& bytes, bool ansiText) {
  m_root.reset();
  m_error.clear();
  xml::Document doc;
  auto st = ansiText ? doc.LoadText(bytes) : doc.LoadBytes(bytes);
  if (!st) {
    m_error = doc.Problem().Describe();
    return false;
  }
  m_root = Build(doc.Root(), nullptr);
  return true;
}

bool CKtSimpleXMLReader::ReadString(const std::string& text) { return Read(text, true); }
bool CKtSimpleXMLReader::ReadBytes(const std::string& bytes) { return Read(bytes, false); }

const CKtXMLElement* CKtSimpleXMLReader::FindElement(const std::string& path) const {
  if (!m_root) return nullptr;
  auto parts = SplitPath(path);
  if (parts.empty() || parts.front() != m_root->GetName()) return nullptr;
  std::string rest;
  // The root name is stripped and the rest rejoined, so "Nutzdaten/Antrag/Zahnarzt" becomes
  // "Antrag/Zahnarzt", and "Nutzdaten" alone returns the root itself.
  for (std::size_t i = 1; i < parts.size(); ++i) rest += (i > 1 ? "/" : "") + parts[i];
  return rest.empty() ? m_root.get() : m_root->FindElement(rest);
}
