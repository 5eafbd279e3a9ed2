/*
 * Puts the parse restrictions in force. It installs a process-wide external-entity loader once,
 * provides SAX hooks that refuse entity declarations and network DTDs, and keeps a thread-local
 * ParseGuard that records the first problem of the parse running on the thread. ParseDocument
 * shows the required order: initialise, harden the context's SAX handler, open a guard, read, then
 * judge the result from the guard, the tree and the well-formed flag. Local files load only below
 * folders pushed by ScopedFileAllowance on the same thread; anything else that reaches the loader
 * is refused and stops the parse. Small helpers for problem text, CP1252 conversion and atomic
 * writes sit alongside.
 */
#include "xml/XmlSecurity.h"

#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "compat/posix/AtomicFile.h"
#include "support/CodePage.h"
#include "xml/XmlInternal.h"

namespace fs = std::filesystem;

namespace xml {
namespace {

// The loader and hooks are process-wide, but this state is per thread. t_allowed is the stack of
// open folders, created on the first push and deleted when it empties. t_guard is the innermost
// live guard, chained through m_previous.
thread_local std::vector<fs::path>* t_allowed = nullptr;
thread_local detail::ParseGuard* t_guard = nullptr;

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// A URL with a scheme other than file: (http:, ftp:, ...). Single letters are
// not schemes here: "C:/x" style paths never reach libxml2, but be safe.
bool IsRemoteUrl(std::string_view url) {
  auto colon = url.find(':');
  // At least two characters must come before the colon, so a one-letter drive like "C:/x" is not a
  // scheme. Every character before it must be a scheme character, so "a/b:c" is not a URL either.
  if (colon == std::string_view::npos || colon < 2) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return !StartsWithNoCase(url, "file:");
}

// The local path a URL names, or empty when it names none.
fs::path LocalPath(const char* url) {
  std::string u = url;
  // A remote URL gives an empty path, which IsAllowed rejects.
  if (IsRemoteUrl(u)) return {};
  if (StartsWithNoCase(u, "file://")) {
    u = u.substr(7);
    // "localhost/x" becomes "/x": substr(9) keeps the slash that starts the absolute path.
    if (StartsWithNoCase(u, "localhost/")) u = u.substr(9);
  } else if (StartsWithNoCase(u, "file:")) {
    u = u.substr(5);
  }
  // Percent escapes are decoded, so "a%20b.xsd" names "a b.xsd". The path is then made absolute
  // and canonical, so ".." cannot lead outside an allowed folder in the check.
  char* unescaped = xmlURIUnescapeString(u.c_str(), 0, nullptr);
  if (unescaped == nullptr) return {};
  fs::path p = unescaped;
  xmlFree(unescaped);
  std::error_code ec;
  p = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::path() : p;
}

bool IsAllowed(const fs::path& p) {
  // Without any allowance on this thread, nothing local is allowed either.
  if (p.empty() || t_allowed == nullptr) return false;
  for (const fs::path& dir : *t_allowed) {
    // For a path outside dir, the relative form starts with "..": /s/x.xsd against /s/sub gives
    // "../x.xsd". A path equal to dir gives "." and counts as inside, and an empty result is
    // rejected.
    auto rel = p.lexically_relative(dir);
    if (!rel.empty() && *rel.begin() != "..") return true;
  }
  return false;
}

xmlParserInputPtr GuardedLoader(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt) {
  if (url != nullptr) {
    fs::path p = LocalPath(url);
    // A permitted file is opened through the parser context. Everything else falls through to the
    // refusal and returns null.
    if (IsAllowed(p)) return xmlNewInputFromFile(ctxt, p.c_str());
  }
  std::string what = url ? url : "(ohne Namen)";
  // Without a guard on this thread the resource is still refused, only unrecorded.
  if (t_guard != nullptr) {
    t_guard->Refuse("Externe Ressource wird nicht geladen: " + what);
  }
  return nullptr;
}

void RefuseEntityDecl(void* /*ctx*/, const xmlChar* name, int /*type*/, const xmlChar* /*publicId*/,
                      const xmlChar* /*systemId*/, xmlChar* /*content*/) {
  if (t_guard != nullptr) {
    t_guard->Refuse("Entit\xC3\xA4tsdeklaration nicht erlaubt: " + detail::Utf8(name));
  }
}

void CheckSubset(const xmlChar* systemId) {
  // A DOCTYPE with a local system identifier, or none, passes; only a remote one is refused.
  if (systemId != nullptr && IsRemoteUrl(detail::Utf8(systemId)) && t_guard != nullptr) {
    t_guard->Refuse("DTD aus dem Netz wird nicht geladen: " + detail::Utf8(systemId));
  }
}

void InternalSubsetTree(void* ctx, const xmlChar* name, const xmlChar* externalId,
                        const xmlChar* systemId) {
  CheckSubset(systemId);
  // When a tree is built, the standard handler still runs for a permitted DOCTYPE, so the
  // declaration stays in the tree.
  if (t_guard == nullptr || !t_guard->Refused()) xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

void InternalSubsetPlain(void* /*ctx*/, const xmlChar* /*name*/, const xmlChar* /*externalId*/,
                         const xmlChar* systemId) {
  // When no tree is built, only the remote check is needed.
  CheckSubset(systemId);
}

std::once_flag g_once;

}  // namespace

void EnsureInitialised() {
  // call_once runs the setup once per process, even when several threads call it first at the same
  // time.
  std::call_once(g_once, [] {
    xmlInitParser();
    // The loader applies to every parse in the process, not only to parses started here.
    xmlSetExternalEntityLoader(GuardedLoader);
    // Defaults for code that forgets its options: still nothing substituted or loaded.
    xmlSubstituteEntitiesDefault(0);
    xmlLoadExtDtdDefaultValue = 0;
  });
}

ScopedFileAllowance::ScopedFileAllowance(const fs::path& folder) {
  // Nested allowances push onto the same stack, so several folders can be open at once, as Compile
  // does for each schema.
  if (t_allowed == nullptr) t_allowed = new std::vector<fs::path>();
  std::error_code ec;
  t_allowed->push_back(fs::weakly_canonical(fs::absolute(folder, ec), ec));
}

ScopedFileAllowance::~ScopedFileAllowance() {
  // Pops the last pushed folder, so allowances must end in reverse order of creation, which scoped
  // objects give.
  t_allowed->pop_back();
  if (t_allowed->empty()) {
    delete t_allowed;
    t_allowed = nullptr;
  }
}

std::string XmlProblem::Describe() const {
  std::string text;
  if (line > 0) text += "Zeile " + std::to_string(line);
  if (column > 0) text += (text.empty() ? "" : ", ") + std::string("Spalte ") + std::to_string(column);
  if (!text.empty()) text += ": ";
  return text + support::Utf8ToAnsi(message);
}

std::string FromXml(const unsigned char* utf8) {
  return utf8 ? support::Utf8ToAnsi(reinterpret_cast<const char*>(utf8)) : std::string();
}

std::string FromXml(const char* utf8, std::size_t length) {
  return support::Utf8ToAnsi(std::string_view(utf8, length));
}

support::Status WriteFileAtomic(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  // Missing folders are created first. A failure here is not reported on its own.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  return compat::posix::WriteFileAtomic(path, bytes);
}

namespace detail {

// Guards nest: the constructor makes this the current guard and remembers the previous one, and
// the destructor restores it. They must end in reverse order on their thread.
ParseGuard::ParseGuard(xmlParserCtxtPtr ctxt) : m_ctxt(ctxt), m_previous(t_guard) { t_guard = this; }
ParseGuard::~ParseGuard() { t_guard = m_previous; }
ParseGuard* ParseGuard::Current() { return t_guard; }

void ParseGuard::Report(int line, int column, std::string message, bool fatal) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  XmlProblem problem{line, column, std::move(message)};
  // onProblem sees every problem, fatal or not. Only the first is kept, so later messages never
  // replace the original position.
  if (onProblem) onProblem(problem, fatal);
  if (m_failed) return;
  m_failed = true;
  m_problem = std::move(problem);
}

void ParseGuard::Refuse(std::string message) {
  int line = 0, column = 0;
  // Without a current input the position stays 0, 0, which Describe leaves out.
  if (m_ctxt != nullptr && m_ctxt->input != nullptr) {
    line = m_ctxt->input->line;
    column = m_ctxt->input->col;
  }
  Report(line, column, std::move(message));
  // The refused flag is set after Report, so a refusal is marked even when an earlier problem was
  // already recorded. Stopping ends the parse early.
  m_refused = true;
  if (m_ctxt != nullptr) xmlStopParser(m_ctxt);
}

void HardenSax(xmlSAXHandler* sax, bool buildsTree) {
  sax->entityDecl = RefuseEntityDecl;
  sax->internalSubset = buildsTree ? InternalSubsetTree : InternalSubsetPlain;
  sax->externalSubset = nullptr;  // never load an external subset
  sax->resolveEntity = nullptr;
  // Parser errors reach the current guard through the structured callback.
  sax->serror = ReportStructuredError;
}

void ReportStructuredError(void* /*userData*/, xmlErrorPtr error) {
  // Warnings are ignored. For parser errors, libxml2 keeps the column in int2.
  if (error == nullptr || error->level == XML_ERR_WARNING || t_guard == nullptr) return;
  t_guard->Report(error->line, error->int2, error->message ? error->message : "XML-Fehler");
}

support::Result<DocPtr> ParseDocument(std::string_view bytes, const char* url,
                                      const char* forcedEncoding, XmlProblem* problem) {
  EnsureInitialised();
  auto fail = [&](XmlProblem p) -> support::Result<DocPtr> {
    if (problem) *problem = p;
    return support::MakeError(support::Errc::Parse, support::AnsiToUtf8(p.Describe()));
  };
  // Sizes beyond INT32_MAX are refused before parsing, because the read call takes an int length.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail({0, 0, "Dokument zu gro\xC3\x9F"});
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) return fail({0, 0, "XML-Parser nicht verf\xC3\xBCgbar"});
  // true: a permitted local DOCTYPE still enters the tree.
  HardenSax(ctxt->sax, true);
  DocPtr doc;
  XmlProblem found;
  bool failed = false;
  {
    // The guard covers only the read, so it is gone before the context is freed.
    ParseGuard guard(ctxt);
    doc.reset(xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), url,
                                forcedEncoding,
                                kParseOptions | (forcedEncoding ? XML_PARSE_IGNORE_ENC : 0)));
    // Any one of three cases fails: a recorded refusal or error, no tree, or a tree from a parse
    // that was not well formed. The guard's problem is preferred because it has a position.
    if (guard.Failed() || !doc || !ctxt->wellFormed) {
      failed = true;
      found = guard.Failed() ? guard.Problem() : XmlProblem{0, 0, "Dokument ist kein g\xC3\xBCltiges XML"};
    }
  }
  xmlFreeParserCtxt(ctxt);
  if (failed) return fail(found);
  // A parse that yields no root element counts as a failure too.
  if (xmlDocGetRootElement(doc.get()) == nullptr) return fail({0, 0, "Dokument ohne Wurzelelement"});
  return doc;
}

}  // namespace detail
}  // namespace xml
