// A parsed document with XPath selection, for code that edits a file in place
// and saves it back: parts that are not touched stay as they were parsed
// (white space and comments included). Copies share the document.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"
#include "xml/XmlSecurity.h"

struct _xmlDoc;
struct _xmlNode;

namespace xml {

class Document;

// A handle to an element (or other node) of a Document; valid while the
// document lives and the node has not been removed. Texts are CP1252.
class Node {
 public:
  Node() = default;
  bool IsNull() const { return m_node == nullptr; }
  explicit operator bool() const { return m_node != nullptr; }

  std::string Name() const;   // qualified name
  std::string Text() const;   // all text below the node, concatenated
  std::string Attribute(const std::string& name) const;  // empty when missing
  bool HasAttribute(const std::string& name) const;
  std::vector<Node> Children() const;  // child elements, in order
  std::string OwnText() const;  // text and CDATA directly inside, concatenated
  std::vector<std::pair<std::string, std::string>> Attributes() const;  // in document order

  // XPath relative to this node. An expression that does not select nodes,
  // or does not compile, gives an empty list (SelectNodes) or a null node.
  std::vector<Node> SelectNodes(const std::string& xpath) const;
  Node SelectSingleNode(const std::string& xpath) const;
  // Text of the node that `xpath` selects, or of this node when it is empty;
  // empty text when nothing is selected.
  std::string SelectText(const std::string& xpath = {}) const;

  // Unlinks the node from its parent and frees it; the handle becomes null.
  bool Remove();

  bool operator==(const Node& other) const { return m_node == other.m_node; }

 private:
  friend class Document;
  Node(std::shared_ptr<_xmlDoc> doc, _xmlNode* node) : m_doc(std::move(doc)), m_node(node) {}
  std::shared_ptr<_xmlDoc> m_doc;
  _xmlNode* m_node = nullptr;
};

class Document {
 public:
  Document() = default;

  // Reads a file (Windows or native path) or bytes with the safe settings.
  // On failure the document stays empty and the problem names line and column.
  support::Status Load(const std::string& path);
  support::Status LoadBytes(const std::string& bytes);
  // CP1252 text; a declared encoding is ignored.
  support::Status LoadText(const std::string& ansiText);
  // Saves to a Windows or native path, atomically, in the document's encoding.
  support::Status Save(const std::string& path) const;
  std::string SaveToBytes() const;

  bool IsLoaded() const { return m_doc != nullptr; }
  Node Root() const;
  std::vector<Node> SelectNodes(const std::string& xpath) const { return Root().SelectNodes(xpath); }
  Node SelectSingleNode(const std::string& xpath) const { return Root().SelectSingleNode(xpath); }
  const XmlProblem& Problem() const { return m_problem; }

 private:
  std::shared_ptr<_xmlDoc> m_doc;
  XmlProblem m_problem;
};

}  // namespace xml
