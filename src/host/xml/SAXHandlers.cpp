/*
 * Drives host-side SAX2-style content and error handlers from xml::SaxParser events. Run may first
 * set up schema validation, either from schemas added explicitly or through a first pass that
 * reads only the root's xsi hints and looks those files up by name. It then calls startDocument
 * and parses with an Adapter, which turns parser events into handler calls and keeps the first
 * failing HRESULT. It ends with endDocument.
 */
#include "host/xml/SAXHandlers.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "host/KtText.h"
#include "support/CodePage.h"
#include "xml/XmlSecurity.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  // The appended blank flushes the last word; "urn:a a.xsd\n urn:b b.xsd" gives four words.
  for (char c : s + ' ') {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Reads the root's attributes and stops.
struct RootSink : xml::SaxSink {
  std::vector<xml::SaxAttribute> attributes;
  bool seen = false;
  bool StartElement(const std::string&, const std::string&, const std::string&,
                    const std::vector<xml::SaxAttribute>& attrs) override {
    attributes = attrs;
    seen = true;
    // Returning false ends the parse right after the root's start tag.
    return false;
  }
};

// Forwards the parser's events to the host's handlers.
struct Adapter : xml::SaxSink {
  SAXContentHandlerImpl* content = nullptr;
  SAXErrorHandlerImpl* errors = nullptr;
  bool exhaustive = false;
  HRESULT result = S_OK;

  bool Fail(HRESULT hr) {
    // Only the first failing code is kept, and returning false tells the parser to stop.
    if (SUCCEEDED(result)) result = hr;
    return false;
  }
  bool StartElement(const std::string& uri, const std::string& localName, const std::string& qName,
                    const std::vector<xml::SaxAttribute>& attributes) override {
    // Without a content handler the events are dropped and parsing goes on.
    if (!content) return true;
    HRESULT hr = content->startElement(uri, localName, qName, SAXAttributes(attributes));
    return SUCCEEDED(hr) || Fail(hr);
  }
  bool EndElement(const std::string& uri, const std::string& localName, const std::string& qName) override {
    if (!content) return true;
    HRESULT hr = content->endElement(uri, localName, qName);
    return SUCCEEDED(hr) || Fail(hr);
  }
  bool Characters(const std::string& text) override {
    if (!content) return true;
    HRESULT hr = content->characters(text);
    return SUCCEEDED(hr) || Fail(hr);
  }
  bool Problem(const xml::XmlProblem& problem, bool fatal) override {
    HRESULT hr = E_FAIL;
    if (errors) {
      hr = errors->fatalError(SAXLocator{problem.line, problem.column},
                              support::Utf8ToAnsi(problem.message), E_FAIL);
    }
    // The parse stops when the handler fails, the problem is fatal or exhaustive errors are off;
    // with no error handler, hr stays E_FAIL.
    if (FAILED(hr) || fatal || !exhaustive) return Fail(FAILED(hr) ? hr : E_FAIL);
    Fail(E_FAIL);  // the document stays invalid
    return true;
  }
};

// The schemas the root names (namespace, location) through xsi attributes.
std::vector<std::pair<std::string, std::string>> SchemaHints(const RootSink& root) {
  std::vector<std::pair<std::string, std::string>> wanted;
  for (const auto& a : root.attributes) {
    if (a.uri != kXsi) continue;
    if (a.localName == "noNamespaceSchemaLocation") wanted.emplace_back("", Trim(a.value));
    if (a.localName == "schemaLocation") {
      auto w = Words(a.value);
      // Words come in namespace-location pairs and an odd last word is ignored, so "urn:a a.xsd
      // urn:b" gives one pair.
      for (std::size_t i = 0; i + 1 < w.size(); i += 2) wanted.emplace_back(w[i], w[i + 1]);
    }
  }
  return wanted;
}

// The named schemas, compiled, from the first folder that has each; null
// with `problem` (CP1252) when one is missing or does not compile.
std::shared_ptr<const xml::CompiledSchema> FindSchemas(const std::vector<std::pair<std::string, std::string>>& wanted,
                                                       const std::vector<std::string>& folders, std::string& problem) {
  xml::SchemaSet found;
  for (const auto& [ns, location] : wanted) {
    // Only the file name counts: a location is a hint, and never a way
    // out of the allowed folders or onto the network.
    std::string name = location.substr(location.find_last_of("/\\") + 1);
    bool added = false;
    for (const auto& folder : folders) {
      // Folders are tried in order and the first regular file of that name wins; the error_code
      // keeps a filesystem failure from throwing.
      fs::path candidate = compat::MapPath(folder) / compat::MapPath(name).filename();
      std::error_code ec;
      if (!name.empty() && fs::is_regular_file(candidate, ec)) {
        auto st = found.Add(support::AnsiToUtf8(ns), candidate);
        // The comma expression sets problem and returns null, so one unreadable schema ends the
        // search.
        if (!st) return problem = "Schema nicht lesbar: " + support::Utf8ToAnsi(st.error().message), nullptr;
        added = true;
        break;
      }
    }
    // An empty name is never added and ends here as not found.
    if (!added) return problem = "Schema nicht gefunden: " + location, nullptr;
  }
  auto compiled = found.Compile();
  if (!compiled) return problem = "Schema nicht lesbar: " + support::Utf8ToAnsi(compiled.error().message), nullptr;
  return *compiled;
}

}  // namespace

bool SAXAttributes::getValueFromName(const std::string& uri, const std::string& localName,
                                     std::string& value) const {
  for (const auto& a : m_items) {
    // The URI must match exactly, so attributes in no namespace need an empty uri.
    if (a.uri == uri && a.localName == localName) {
      value = a.value;
      return true;
    }
  }
  return false;
}

bool SAXAttributes::getValueFromQName(const std::string& qName, std::string& value) const {
  for (const auto& a : m_items) {
    if (a.qName == qName) {
      value = a.value;
      return true;
    }
  }
  return false;
}

bool SAXContentHandlerImpl::GetTrimmedValueFromName(const SAXAttributes& attributes, const std::string& name,
                                                    std::string& value) {
  std::string raw;
  if (!attributes.getValueFromName("", name, raw)) {
    value.clear();
    return false;
  }
  value = Trim(raw);
  return true;
}

void SAXErrorHandlerImpl::Keep(const SAXLocator& locator, const std::string& message) {
  // Only the first problem is kept; later ones leave the message and position unchanged.
  if (m_hasError) return;
  m_hasError = true;
  m_message = message;
  m_line = locator.line;
  m_column = locator.column;
}

HRESULT SAXErrorHandlerImpl::error(const SAXLocator& locator, const std::string& message, HRESULT code) {
  Keep(locator, message);
  return S_OK;
}

HRESULT SAXErrorHandlerImpl::fatalError(const SAXLocator& locator, const std::string& message, HRESULT code) {
  Keep(locator, message);
  // Returning the given code stops the parse; the Adapter passes E_FAIL here.
  return code;
}

// Warnings are neither kept nor able to stop the parse.
HRESULT SAXErrorHandlerImpl::ignorableWarning(const SAXLocator&, const std::string&, HRESULT) { return S_OK; }

HRESULT SAXXMLReader::putFeature(const std::string& name, bool value) {
  if (name == "schema-validation") {
    m_validate = value;
  } else if (name == "exhaustive-errors") {
    m_exhaustive = value;
  } else if (name != "http://xml.org/sax/features/namespaces" &&
             name != "http://xml.org/sax/features/namespace-prefixes") {
    // Unknown features are refused; the two namespace features are accepted, but their value has
    // no effect.
    return E_INVALIDARG;
  }
  return S_OK;
}

bool SAXXMLReader::AddSchema(const std::string& namespaceUri, const std::string& schemaFile) {
  // A failed add yields false without keeping a message.
  return m_schemas.Add(support::AnsiToUtf8(namespaceUri), compat::MapPath(schemaFile)).ok();
}

template <typename Parse>
HRESULT SAXXMLReader::Run(Parse&& parse, const std::string& baseFolder) {
  Adapter adapter;
  adapter.content = m_content;
  adapter.errors = m_errors;
  adapter.exhaustive = m_exhaustive;
  auto fatal = [&](const std::string& ansiMessage) {
    // Setup failures go to fatalError with a zero locator, and even a succeeding reply from the
    // handler still results in E_FAIL.
    HRESULT hr = m_errors ? m_errors->fatalError(SAXLocator{}, ansiMessage, E_FAIL) : E_FAIL;
    return FAILED(hr) ? hr : E_FAIL;
  };

  xml::SaxParser parser;
  if (m_validate) {
    // Schemas added with AddSchema take precedence over the document's own hints and are compiled
    // anew on each parse.
    if (!m_schemas.Empty()) {
      auto compiled = m_schemas.Compile();
      if (!compiled) return fatal("Schema nicht lesbar: " + support::Utf8ToAnsi(compiled.error().message));
      parser.SetSchema(*compiled);
    } else {
      RootSink root;
      (void)parse(parser, root);
      const auto wanted = SchemaHints(root);
      // With no hints, the parse runs without validation even though the feature is on.
      if (!wanted.empty()) {
        std::vector<std::string> folders;
        // The document's folder is searched before the schema folders.
        if (!baseFolder.empty()) folders.push_back(baseFolder);
        folders.insert(folders.end(), m_schemaFolders.begin(), m_schemaFolders.end());
        std::string problem;
        auto compiled = FindSchemas(wanted, folders, problem);
        if (!compiled) return fatal(problem);
        parser.SetSchema(compiled);
      }
    }
  }

  if (m_content) {
    HRESULT hr = m_content->startDocument();
    // A failing startDocument ends the call before the document is parsed.
    if (FAILED(hr)) return hr;
  }
  auto st = parse(parser, adapter);
  // The code the adapter kept wins over the parser's status, so a handler's HRESULT reaches the
  // caller as it is.
  if (FAILED(adapter.result)) return adapter.result;
  if (!st) {
    // A problem the adapter did not see (the file could not be read).
    return fatal(support::Utf8ToAnsi(st.error().message));
  }
  return m_content ? m_content->endDocument() : S_OK;
}

HRESULT SAXXMLReader::parseURL(const std::string& path) {
  fs::path native = compat::MapPath(path);
  // The file's folder becomes the first place to look for schemas it names.
  std::string folder = native.parent_path().string();
  return Run([&](xml::SaxParser& p, xml::SaxSink& s) { return p.ParseFile(native, s); }, folder);
}

HRESULT SAXXMLReader::parseBytes(const std::string& bytes, const std::string& baseFolder) {
  return Run([&](xml::SaxParser& p, xml::SaxSink& s) { return p.ParseBytes(bytes, s); }, baseFolder);
}

HRESULT SAXXMLReader::parse(const std::string& text, const std::string& baseFolder) {
  return Run([&](xml::SaxParser& p, xml::SaxSink& s) { return p.ParseText(text, s); }, baseFolder);
}
