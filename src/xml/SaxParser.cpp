/*
 * Streams XML through libxml2's push parser into a SaxSink. A feed function supplies chunks, and
 * static callbacks turn element starts, ends and character data into CP1252 strings for the sink.
 * A shared Run record lets any of them stop the parse. An optional compiled schema is plugged into
 * the SAX handler so validation runs in the same pass, and errors from parser and validator reach
 * the sink through a ParseGuard. The three entry points differ only in their feed and in whether
 * UTF-8 is forced.
 */
#include "xml/SaxParser.h"

#include <cstring>
#include <fstream>

#include <libxml/parserInternals.h>

#include "support/CodePage.h"
#include "xml/XmlInternal.h"

namespace xml {
namespace {

// 64 KiB per xmlParseChunk call keeps memory flat whatever the input's size.
constexpr std::size_t kChunk = 64 * 1024;

// State the callbacks share through the parser's user-data pointer. It lives on the stack of one
// Run call.
struct Run {
  SaxSink* sink = nullptr;
  detail::ParseGuard* guard = nullptr;
  bool cancelled = false;
  // Together with sawRoot, this lets the end check detect a tree that never opened or never
  // closed.
  int depth = 0;         // open elements
  bool sawRoot = false;  // a root element started
  std::vector<SaxAttribute> attributes;  // reused between elements

  // Also true after a validation error stopped the parser. (The element whose
  // start tag broke a rule has been delivered already: the schema check runs
  // after the sink saw it. Nothing after it is.)
  bool Stopped() const { return cancelled || guard->Context()->disableSAX; }
  // Sets the flag the feed loop checks and halts libxml2, so callbacks still arriving return
  // early.
  void Stop() {
    cancelled = true;
    xmlStopParser(guard->Context());
  }
};

// Prefix "x" and local name "a" give "x:a"; without a prefix the result is just "a".
std::string QName(const xmlChar* prefix, const xmlChar* local) {
  std::string q = FromXml(local);
  return prefix ? FromXml(prefix) + ":" + q : q;
}

void OnStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
             int /*nbNamespaces*/, const xmlChar** /*namespaces*/, int nbAttributes,
             int /*nbDefaulted*/, const xmlChar** attrs) {
  auto* run = static_cast<Run*>(ctx);
  // Once stopped, the sink sees nothing more, whether it returned false itself or validation
  // disabled SAX.
  if (run->Stopped()) return;
  ++run->depth;
  run->sawRoot = true;
  // Resized rather than rebuilt, so string buffers are reused across elements.
  run->attributes.resize(static_cast<std::size_t>(nbAttributes));
  for (int i = 0; i < nbAttributes; ++i) {
    // The value is not NUL-terminated, so its length is end minus start: value "ab" gives
    // a[4]-a[3] = 2.
    const xmlChar** a = attrs + 5 * i;  // localname, prefix, URI, value, end
    SaxAttribute& out = run->attributes[static_cast<std::size_t>(i)];
    out.localName = FromXml(a[0]);
    out.qName = QName(a[1], a[0]);
    out.uri = FromXml(a[2]);
    out.value = FromXml(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
  }
  // A false from the sink stops the parse, which later maps to Cancelled.
  if (!run->sink->StartElement(FromXml(uri), FromXml(localname), QName(prefix, localname), run->attributes)) {
    run->Stop();
  }
}

void OnEnd(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* run = static_cast<Run*>(ctx);
  if (run->Stopped()) return;
  // Paired with OnStart's increment; a nonzero depth at the end means an element stayed open.
  --run->depth;
  if (!run->sink->EndElement(FromXml(uri), FromXml(localname), QName(prefix, localname))) run->Stop();
}

// Also serves CDATA sections. One text node may arrive over several calls.
void OnCharacters(void* ctx, const xmlChar* ch, int len) {
  auto* run = static_cast<Run*>(ctx);
  if (run->Stopped()) return;
  if (!run->sink->Characters(FromXml(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len)))) {
    run->Stop();
  }
}

// Parser and validation errors. Validation errors carry no column, and their
// line is missing in streaming mode, so both come from the parser's position:
// just behind the start or end tag that broke the rule.
void OnError(void* /*userData*/, xmlErrorPtr error) {
  // The callback is registered without user data, so the current parse is reached through
  // ParseGuard::Current(). Warnings, and errors outside any guard, are dropped.
  detail::ParseGuard* guard = detail::ParseGuard::Current();
  if (error == nullptr || guard == nullptr || error->level == XML_ERR_WARNING) return;
  int line = error->line;
  int column = error->int2;
  bool validation = error->domain == XML_FROM_SCHEMASV;
  if (validation && guard->Context() && guard->Context()->input) {
    line = guard->Context()->input->line;
    column = guard->Context()->input->col;
  }
  // Validation problems go out as not fatal, so the sink may continue; parser errors are fatal.
  guard->Report(line, column, error->message ? error->message : "XML-Fehler", !validation);
}

}  // namespace

// Prepares the handler and optional validator, feeds the parser until input ends or something
// stops it, then maps the outcome to a status. m_problem is reset first, so it reflects only this
// parse.
template <typename Feed>
support::Status SaxParser::Run(Feed&& feed, bool forceUtf8, const char* url, SaxSink& sink) const {
  EnsureInitialised();
  m_problem = {};
  struct Run run;
  run.sink = &sink;

  xmlSAXHandler sax;
  // Zeroing leaves every callback not set here unused; XML_SAX2_MAGIC selects the namespace-aware
  // element callbacks.
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnStart;
  sax.endElementNs = OnEnd;
  sax.characters = OnCharacters;
  sax.cdataBlock = OnCharacters;
  // The schema plug may replace both the handler pointer and the user data, so the parser is
  // created from these variables, not from sax and run directly.
  xmlSAXHandlerPtr saxPtr = &sax;
  void* userData = &run;

  xmlSchemaValidCtxtPtr vctxt = nullptr;
  xmlSchemaSAXPlugPtr plug = nullptr;
  if (m_schema) {
    vctxt = xmlSchemaNewValidCtxt(m_schema->Get());
    // Returned before any parser or plug exists, so nothing needs freeing.
    if (vctxt == nullptr) return support::MakeError(support::Errc::Internal, "schema validation unavailable");
    // No user data: OnError finds its parse through the guard.
    xmlSchemaSetValidStructuredErrors(vctxt, OnError, nullptr);
    plug = xmlSchemaSAXPlug(vctxt, &saxPtr, &userData);
  }

  // The guard starts without a context; SetContext attaches it once the parser exists.
  detail::ParseGuard guard(nullptr);
  run.guard = &guard;
  bool stopSink = false;
  // A sink that declines a problem stops the parser; stopSink keeps it from being asked again
  // during this parse.
  guard.onProblem = [&](const XmlProblem& p, bool fatal) {
    if (!stopSink && !run.sink->Problem(p, fatal)) {
      stopSink = true;
      if (guard.Context()) xmlStopParser(guard.Context());
    }
  };

  // The first bytes go in with the context so the encoding is detected.
  std::string chunk;
  // Four bytes are enough for libxml2 to detect a BOM or UTF-16. If the input ends already, more
  // is false and the loop is skipped.
  bool more = feed(chunk, 4);
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(saxPtr, userData, chunk.data(),
                                                  static_cast<int>(chunk.size()), url);
  support::Status status;
  if (ctxt == nullptr) {
    status = support::MakeError(support::Errc::Internal, "XML parser unavailable");
  } else {
    guard.SetContext(ctxt);
    detail::HardenSax(ctxt->sax, false);
    // Parser errors are routed to OnError and, through it, to the guard.
    ctxt->sax->serror = OnError;
    xmlCtxtUseOptions(ctxt, detail::kParseOptions | (forceUtf8 ? XML_PARSE_IGNORE_ENC : 0));
    if (forceUtf8) xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    // Stops on exhausted input, a cancelling sink, a declined problem, a guard refusal or the
    // parser's end state. The feed fills chunk before returning false, so the last bytes are still
    // parsed in the same pass.
    while (more && !run.cancelled && !stopSink && !guard.Refused() && ctxt->instate != XML_PARSER_EOF) {
      more = feed(chunk, kChunk);
      if (!chunk.empty()) xmlParseChunk(ctxt, chunk.data(), static_cast<int>(chunk.size()), 0);
    }
    // The terminating call flushes the parser and flags a truncated document; it is skipped when
    // the parse was stopped or already finished.
    if (!run.cancelled && !stopSink && ctxt->instate != XML_PARSER_EOF) xmlParseChunk(ctxt, nullptr, 0, 1);
    // A declined problem with no recorded failure ends as Cancelled.
    if (stopSink && !guard.Failed()) run.cancelled = true;
    // Order matters: a recorded problem outranks cancellation, which outranks the document's own
    // flags.
    if (guard.Failed()) {
      m_problem = guard.Problem();
      status = support::MakeError(support::Errc::Parse, support::AnsiToUtf8(m_problem.Describe()));
    } else if (run.cancelled) {
      status = support::MakeError(support::Errc::Cancelled, "parsing stopped by the handler");
    } else if (!ctxt->wellFormed) {
      // The message stays CP1252 in m_problem; the status carries it converted to UTF-8.
      m_problem = XmlProblem{0, 0, "Dokument ist kein g\xFCltiges XML"};
      status = support::MakeError(support::Errc::Parse, support::AnsiToUtf8(m_problem.message));
    } else if (!run.sawRoot || run.depth != 0) {
      // libxml2 can stop quietly at input it cannot convert (an unusable
      // declared encoding) and still call the document well-formed.
      m_problem = XmlProblem{0, 0, "Dokument unvollst\xE4ndig"};
      status = support::MakeError(support::Errc::Parse, support::AnsiToUtf8(m_problem.message));
    }
    // libxml2 builds a scratch document for entity declarations even in SAX
    // mode ("expat compatibility"); it is ours to free.
    if (ctxt->myDoc != nullptr) {
      xmlFreeDoc(ctxt->myDoc);
      ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
  }
  // Unplugged only after the context is freed, since the parser used the plugged handler until
  // then.
  if (plug) xmlSchemaSAXUnplug(plug);
  if (vctxt) xmlSchemaFreeValidCtxt(vctxt);
  return status;
}

// Opened in binary so libxml2 sees the raw bytes and detects the encoding itself. The file name
// also serves as the document's URL.
support::Status SaxParser::ParseFile(const std::filesystem::path& file, SaxSink& sink) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    m_problem = XmlProblem{0, 0, "Datei nicht lesbar: " + file.string()};
    // m_problem is set here because Run, which would reset it, never runs; the failed open's errno
    // is attached.
    return support::MakeError(support::Errc::NotFound, "cannot open " + file.string(), errno);
  }
  bool readError = false;
  // Reads up to n bytes and returns false at end of file or on a read error, with chunk already
  // holding what was read.
  auto feed = [&](std::string& chunk, std::size_t n) {
    chunk.resize(n);
    in.read(chunk.data(), static_cast<std::streamsize>(n));
    chunk.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) readError = true;
    // For a file exactly 4+65536 bytes long, the second read fills chunk without reaching eof. One
    // more call follows that yields an empty chunk and false.
    return !in.eof() && !readError;
  };
  std::string url = file.string();
  auto st = Run(feed, false, url.c_str(), sink);
  // A read error overrides whatever the parser concluded from the cut-off input.
  if (readError) return support::MakeError(support::Errc::Io, "cannot read " + file.string());
  return st;
}

support::Status SaxParser::ParseBytes(std::string_view bytes, SaxSink& sink) const {
  std::size_t pos = 0;
  // With 10 bytes, the first call (n=4) gives bytes 0-3 and true; the next gives bytes 4-9 and
  // false, since pos reaches 10.
  auto feed = [&](std::string& chunk, std::size_t n) {
    chunk.assign(bytes.substr(pos, n));
    pos += chunk.size();
    return pos < bytes.size();
  };
  return Run(feed, false, nullptr, sink);
}

support::Status SaxParser::ParseText(std::string_view ansiText, SaxSink& sink) const {
  // Converted to UTF-8 first, and Run forces UTF-8, so a declaration naming another encoding
  // cannot reinterpret the bytes.
  std::string utf8 = support::AnsiToUtf8(ansiText);
  // utf8 must outlive Run, because the feed reads it through this view.
  std::string_view bytes = utf8;
  std::size_t pos = 0;
  auto feed = [&](std::string& chunk, std::size_t n) {
    chunk.assign(bytes.substr(pos, n));
    pos += chunk.size();
    return pos < bytes.size();
  };
  return Run(feed, true, nullptr, sink);
}

}  // namespace xml
