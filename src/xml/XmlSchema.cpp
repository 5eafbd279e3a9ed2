/*
 * Compiles sets of (namespace, schema file) pairs and validates documents against them by
 * streaming through SaxParser with a sink that does nothing. Add compiles each file on its own to
 * check it and its target namespace, then records it. Compile builds the whole set once, either
 * from the single file or from a generated wrapper schema that includes or imports every file. It
 * shares the result through a process-wide cache keyed on each file's path, modification time and
 * size. Every compile runs while a ScopedFileAllowance opens each schema's folder, so the files
 * those schemas include can be loaded.
 */
#include "xml/XmlSchema.h"

#include <libxml/schemasInternals.h>
#include <libxml/uri.h>

#include <map>
#include <mutex>

#include "support/CodePage.h"
#include "xml/SaxParser.h"
#include "xml/XmlInternal.h"

namespace fs = std::filesystem;

namespace xml {
namespace {

std::mutex g_cacheMutex;
// Holds weak pointers: a compiled set lives only while some SchemaSet or validation holds it, and
// an expired entry is rebuilt on the next Compile with the same key.
std::map<std::string, std::weak_ptr<const CompiledSchema>> g_cache;

// Collects the schema parser's messages; the first error stands.
struct SchemaErrors {
  std::string first;
  static void Collect(void* ctx, xmlErrorPtr error) {
    auto* self = static_cast<SchemaErrors*>(ctx);
    // Warnings and every error after the first are ignored. The kept message loses its trailing
    // newlines and gets a "file:line: " prefix, e.g. "a.xsd:12: msg".
    if (error == nullptr || error->level == XML_ERR_WARNING || !self->first.empty()) return;
    std::string msg = error->message ? error->message : "Schemafehler";
    while (!msg.empty() && msg.back() == '\n') msg.pop_back();
    if (error->file) msg = std::string(error->file) + ":" + std::to_string(error->line) + ": " + msg;
    self->first = msg;
  }
};

// Takes over the parser context and frees it on every path after parsing. A null context is an
// internal error, and the first collected error becomes the failure message.
support::Result<xmlSchemaPtr> CompileFrom(xmlSchemaParserCtxtPtr pctxt) {
  if (pctxt == nullptr) return support::MakeError(support::Errc::Internal, "schema parser unavailable");
  SchemaErrors errors;
  xmlSchemaSetParserStructuredErrors(pctxt, SchemaErrors::Collect, &errors);
  xmlSchemaPtr schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  if (schema == nullptr) {
    return support::MakeError(support::Errc::Parse,
                              errors.first.empty() ? "schema could not be compiled" : errors.first);
  }
  return schema;
}

std::string FileUri(const fs::path& file) {
  xmlChar* uri = xmlPathToURI(BAD_CAST file.c_str());
  std::string s = detail::Utf8(uri);
  xmlFree(uri);
  // xmlPathToURI leaves an absolute path as it is; escape what a URI cannot hold.
  xmlChar* escaped = xmlURIEscapeStr(BAD_CAST s.c_str(), BAD_CAST "/:");
  s = "file://" + detail::Utf8(escaped);
  xmlFree(escaped);
  return s;
}

// Enough for a double-quoted attribute value in the wrapper schema; '>' and single quotes may
// stand there unescaped.
std::string EscapeAttr(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

support::Status SchemaSet::Add(const std::string& namespaceUri, const fs::path& file) {
  EnsureInitialised();
  std::error_code ec;
  // The absolute, canonical form is stored, so the cache key and the opened folder are the same
  // whatever form the caller passed.
  fs::path abs = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec || !fs::is_regular_file(abs, ec)) {
    return support::MakeError(support::Errc::NotFound, "schema file not found: " + file.string());
  }
  // Compile it alone once, which checks the file and its target namespace
  // with a message that names this file.
  xmlSchemaPtr schema = nullptr;
  {
    // The allowance lasts only for this trial compile, letting files in and below the schema's
    // folder load.
    ScopedFileAllowance allow(abs.parent_path());
    auto compiled = CompileFrom(xmlSchemaNewParserCtxt(abs.c_str()));
    if (!compiled) return compiled.error();
    schema = *compiled;
  }
  // A schema without a targetNamespace gives "", which matches the empty namespaceUri used for
  // no-namespace elements.
  std::string target = detail::Utf8(schema->targetNamespace);
  xmlSchemaFree(schema);
  if (target != namespaceUri) {
    return support::MakeError(support::Errc::InvalidArgument,
                              "schema " + file.string() + " has target namespace '" + target +
                                  "', not '" + namespaceUri + "'");
  }
  // There is one file per namespace, so adding again for a namespace replaces its file. Every
  // change drops the compiled set so that the next Compile rebuilds it.
  for (auto& e : m_entries) {
    if (e.ns == namespaceUri) {
      e.file = abs;
      m_compiled.reset();
      return {};
    }
  }
  m_entries.push_back({namespaceUri, abs});
  m_compiled.reset();
  return {};
}

void SchemaSet::Clear() {
  m_entries.clear();
  m_compiled.reset();
}

support::Result<std::shared_ptr<const CompiledSchema>> SchemaSet::Compile() const {
  if (m_entries.empty()) return support::MakeError(support::Errc::InvalidArgument, "no schema added");
  // m_compiled is mutable, so this const method can keep its result until Add or Clear resets it.
  if (m_compiled) return m_compiled;
  std::string key;
  for (const auto& e : m_entries) {
    std::error_code ec;
    // Errors are swallowed through ec. Each entry adds "ns\npath\nticks\nsize\n", so a change in
    // any file's time or size gives a new key.
    auto stamp = fs::last_write_time(e.file, ec).time_since_epoch().count();
    key += e.ns + '\n' + e.file.string() + '\n' + std::to_string(stamp) + '\n' +
           std::to_string(fs::file_size(e.file, ec)) + '\n';
  }
  // The lock is held through compilation, so two threads needing the same key compile it only
  // once; this also serialises all schema compiles in the process.
  std::lock_guard lock(g_cacheMutex);
  if (auto cached = g_cache[key].lock()) return m_compiled = cached;

  std::vector<std::unique_ptr<ScopedFileAllowance>> allowances;
  // Every entry's folder is opened at once, because the schemas are compiled together and any of
  // them may include files from its own folder.
  for (const auto& e : m_entries) allowances.push_back(std::make_unique<ScopedFileAllowance>(e.file.parent_path()));
  // A placeholder only, so the Result has a value before one of the branches assigns the real one.
  support::Result<xmlSchemaPtr> compiled = support::MakeError(support::Errc::Internal, "");
  if (m_entries.size() == 1) {
    compiled = CompileFrom(xmlSchemaNewParserCtxt(m_entries.front().file.c_str()));
  } else {
    // Several namespaces: a small schema that pulls them all in.
    std::string wrapper = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    for (const auto& e : m_entries) {
      // A no-namespace schema uses xs:include, matching the wrapper's own missing target
      // namespace. Every other schema is imported under its namespace.
      if (e.ns.empty()) {
        wrapper += "<xs:include schemaLocation=\"" + EscapeAttr(FileUri(e.file)) + "\"/>";
      } else {
        wrapper += "<xs:import namespace=\"" + EscapeAttr(e.ns) + "\" schemaLocation=\"" +
                   EscapeAttr(FileUri(e.file)) + "\"/>";
      }
    }
    wrapper += "</xs:schema>";
    compiled = CompileFrom(xmlSchemaNewMemParserCtxt(wrapper.data(), static_cast<int>(wrapper.size())));
  }
  if (!compiled) return compiled.error();
  // The CompiledSchema owns the schema and frees it when the last shared owner lets go.
  auto shared = std::make_shared<const CompiledSchema>(*compiled);
  // The cache keeps only a weak reference; m_compiled is what keeps the set alive.
  g_cache[key] = shared;
  return m_compiled = shared;
}

namespace {
// Overrides nothing, so validation consumes events without building any result.
struct NullSink : SaxSink {};
}  // namespace

// The shared body of the three Validate methods: it gets the compiled set, streams the input
// through a parser with the schema attached, and fills problem on failure. A compile failure is
// reported with line and column 0.
template <typename Parse>
static bool ValidateWith(const SchemaSet& set, XmlProblem& problem, Parse&& parse) {
  auto schema = set.Compile();
  if (!schema) {
    problem = XmlProblem{0, 0, schema.error().message};
    return false;
  }
  SaxParser parser;
  parser.SetSchema(*schema);
  NullSink sink;
  auto st = parse(parser, sink);
  // The parser's problem carries the position and is preferred. When it has no message, the status
  // message is used without a position. On success, problem is not touched.
  if (!st) problem = parser.Problem().message.empty() ? XmlProblem{0, 0, st.error().message} : parser.Problem();
  return st.ok();
}

bool SchemaSet::ValidateBytes(std::string_view bytes, XmlProblem& problem) const {
  return ValidateWith(*this, problem, [&](SaxParser& p, SaxSink& s) { return p.ParseBytes(bytes, s); });
}

bool SchemaSet::ValidateText(std::string_view ansiText, XmlProblem& problem) const {
  return ValidateWith(*this, problem, [&](SaxParser& p, SaxSink& s) { return p.ParseText(ansiText, s); });
}

bool SchemaSet::ValidateFile(const fs::path& file, XmlProblem& problem) const {
  return ValidateWith(*this, problem, [&](SaxParser& p, SaxSink& s) { return p.ParseFile(file, s); });
}

}  // namespace xml
