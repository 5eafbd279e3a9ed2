// The host's simple XML reader: reads a whole document into a tree of
// CKtXMLElement (names, attributes and text in CP1252). Parsing uses the safe
// settings of xml/XmlSecurity.h. For XPath and in-place editing use
// xml::Document (xml/XmlDom.h).
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xml {
class Node;
}

class CKtXMLElement {
 public:
  const std::string& GetName() const { return m_name; }  // qualified name as written
  // The text directly inside the element (not that of children).
  const std::string& GetText() const { return m_text; }
  // The attribute's value; false (value untouched) when missing.
  bool GetAttribute(const std::string& name, std::string& value) const;
  std::string GetAttribute(const std::string& name) const;  // empty when missing
  const std::vector<std::pair<std::string, std::string>>& GetAttributes() const { return m_attributes; }
  const std::vector<std::unique_ptr<CKtXMLElement>>& GetChildren() const { return m_children; }
  const CKtXMLElement* GetParent() const { return m_parent; }

  // The first element along a path of child names ("a/b/c") below this one,
  // or nullptr.
  const CKtXMLElement* FindElement(const std::string& path) const;
  // Every element the path leads to, in document order.
  std::vector<const CKtXMLElement*> FindElements(const std::string& path) const;
  // The first element of that name anywhere below, in document order.
  const CKtXMLElement* FindDescendant(const std::string& name) const;

 private:
  friend class CKtSimpleXMLReader;
  std::string m_name;
  std::string m_text;
  std::vector<std::pair<std::string, std::string>> m_attributes;
  std::vector<std::unique_ptr<CKtXMLElement>> m_children;
  const CKtXMLElement* m_parent = nullptr;
};

class CKtSimpleXMLReader {
 public:
  // A file (Windows or native path) as bytes: BOM and declared encoding count.
  bool ReadFile(const std::string& path);
  // XML text in CP1252; a declared encoding is ignored.
  bool ReadString(const std::string& text);
  // Bytes as a file holds them.
  bool ReadBytes(const std::string& bytes);

  const CKtXMLElement* GetRoot() const { return m_root.get(); }
  // The first element along a path that starts with the root's name
  // ("Nutzdaten/Antrag/Zahnarzt"), or nullptr.
  const CKtXMLElement* FindElement(const std::string& path) const;
  // Why the last read failed ("Zeile L, Spalte C: ..."), CP1252.
  const std::string& GetError() const { return m_error; }

 private:
  bool Read(const std::string& bytes, bool ansiText);
  static std::unique_ptr<CKtXMLElement> Build(const xml::Node& node, const CKtXMLElement* parent);
  std::unique_ptr<CKtXMLElement> m_root;
  std::string m_error;
};
