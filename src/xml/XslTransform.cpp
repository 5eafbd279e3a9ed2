// The XSL transformation on libxslt: the module libmoxxslt.so (xml/XslModule.h).
#include "xml/XslTransform.h"

#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "support/CodePage.h"
#include "xml/XmlInternal.h"
#include "xml/XslModule.h"

namespace fs = std::filesystem;

namespace xml {
namespace {

// Holds only the first error message of one transformation; CollectGeneric ignores every later
// message.
struct Collected {
  std::string first;
};

// libxslt reports through the generic error channel; keep the first message.
void CollectGeneric(void* ctx, const char* msg, ...) {
  auto* c = static_cast<Collected*>(ctx);
  // Nothing is kept for a missing context or format, and once a message is stored the later ones
  // are dropped, so the caller sees the earliest cause.
  if (c == nullptr || !c->first.empty() || msg == nullptr) return;
  va_list args;
  va_start(args, msg);
  char buf[512];
  // vsnprintf truncates, so a longer message keeps at most 511 characters plus the terminating
  // NUL.
  std::vsnprintf(buf, sizeof buf, msg, args);
  va_end(args);
  c->first = buf;
  while (!c->first.empty() && c->first.back() == '\n') c->first.pop_back();
}

}  // namespace

support::Result<std::string> TransformWithXslt(std::string_view documentBytes, const fs::path& stylesheet) {
  EnsureInitialised();
  std::error_code ec;
  // Both calls share ec; the resolved path is what gets parsed, and its folder is the one opened
  // to the stylesheet below.
  fs::path xsl = fs::weakly_canonical(fs::absolute(stylesheet, ec), ec);
  // A folder or a missing path is reported as NotFound, naming the path as the caller gave it.
  if (ec || !fs::is_regular_file(xsl, ec)) {
    return support::MakeError(support::Errc::NotFound, "stylesheet not found: " + stylesheet.string());
  }
  // The input is parsed before the error handlers are installed, so its errors come back through
  // ParseDocument's own result.
  auto doc = detail::ParseDocument(documentBytes, nullptr, nullptr);
  if (!doc) return doc.error();

  Collected errors;
  // Both the libxslt and the libxml messages go to the local collector; they are reset before
  // returning because errors lives on this stack frame.
  xsltSetGenericErrorFunc(&errors, CollectGeneric);
  xmlSetGenericErrorFunc(&errors, CollectGeneric);
  // Stays in scope until the function returns, so includes, imports and document() reads while
  // parsing and applying the stylesheet are allowed from its folder.
  ScopedFileAllowance allow(xsl.parent_path());

  xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);

  // Placeholder; each branch below overwrites it with the output or a specific error.
  support::Result<std::string> result = support::MakeError(support::Errc::Internal, "");
  xsltStylesheetPtr style = xsltParseStylesheetFile(BAD_CAST xsl.c_str());
  if (style == nullptr) {
    result = support::MakeError(support::Errc::Parse, "stylesheet could not be read: " + xsl.string() +
                                                          (errors.first.empty() ? "" : ": " + errors.first));
  } else {
    xsltTransformContextPtr tctxt = xsltNewTransformContext(style, doc->get());
    xmlDocPtr out = nullptr;
    // The security preferences are attached to the context before the stylesheet runs; if the
    // context cannot be made or the preferences are refused, out stays null and the run counts as
    // failed.
    if (tctxt != nullptr && xsltSetCtxtSecurityPrefs(prefs, tctxt) == 0) {
      out = xsltApplyStylesheetUser(style, doc->get(), nullptr, nullptr, nullptr, tctxt);
    }
    // A context whose state is not OK counts as failed even when an output document came back.
    bool failed = out == nullptr || (tctxt && tctxt->state != XSLT_STATE_OK);
    if (failed) {
      result = support::MakeError(support::Errc::Parse,
                                  "transformation failed" + (errors.first.empty() ? "" : ": " + errors.first));
    } else {
      xmlChar* mem = nullptr;
      int size = 0;
      if (xsltSaveResultToString(&mem, &size, out, style) == 0) {
        // An empty output can leave mem null with size 0, which gives an empty string rather than
        // reading through a null pointer.
        result = std::string(mem ? reinterpret_cast<const char*>(mem) : "", static_cast<std::size_t>(size));
      } else {
        result = support::MakeError(support::Errc::Internal, "transformation result not serialised");
      }
      xmlFree(mem);
    }
    // Output and context are freed before the stylesheet they were built from.
    if (out) xmlFreeDoc(out);
    if (tctxt) xsltFreeTransformContext(tctxt);
    xsltFreeStylesheet(style);
  }
  xsltFreeSecurityPrefs(prefs);
  xsltSetGenericErrorFunc(nullptr, nullptr);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  return result;
}

}  // namespace xml

namespace {
// The table whose address the exported function hands out; its one entry is the libxslt
// transformation.
const xml::XslModule kTable{&xml::TransformWithXslt};
}

// extern "C" with default visibility keeps the symbol name unmangled and exported, so it matches
// the "MoxXslModule" name in kXslModuleInfo.
extern "C" __attribute__((visibility("default"))) const void* MoxXslModule() { return &kTable; }
