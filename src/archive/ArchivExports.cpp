// The archive's exports and their `moxfremd call` adapters.
#include <cstdint>

#include "frame/CallTable.h"
#include "host/ExportGuard.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/MoxArchiv.h"

// A function-try-block, so an exception is handled by MOX_EXPORT_CATCH with false as its value.
// The result is false when no archive logon exists.
bool MoxDeleteXMLIntegrationFileEntry(std::int16_t archivId, std::int32_t documentId, std::int32_t pageNo) try {
  CMoxArchiv archiv(nullptr, false, true);
  return archiv.IsLoggedOn() && archiv.DeleteXMLIntegrationFileEntries({{archivId, documentId, pageNo}});
} MOX_EXPORT_CATCH("archive", false)

namespace {

using frame::BoolText;
using frame::CallArgs;
using frame::CallOutput;
using Out = support::Result<CallOutput>;

// The practice database is ensured first, and its error is returned unchanged.
Out Zeige(const CallArgs&) {
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return CallOutput{BoolText(ZeigeArchiv(nullptr)), {}};
}

// All three arguments are parsed first, but errors are reported in order: archive, its range,
// document, page. Checking the ranges before the database is ensured keeps a bad argument from
// opening it. The ranges also make the narrowing casts below exact.
Out DeleteEntry(const CallArgs& a) {
  auto archiv = frame::ArgInt(a[0], "ARCHIVE");
  auto doc = frame::ArgInt(a[1], "DOCUMENT");
  auto page = frame::ArgInt(a[2], "PAGE");
  if (!archiv) return archiv.error();
  if (*archiv < -32768 || *archiv > 32767)
    return support::MakeError(support::Errc::InvalidArgument, "ARCHIVE must lie in -32768..32767");
  if (!doc) return doc.error();
  if (!page) return page.error();
  for (long long v : {*doc, *page})
    if (v < INT32_MIN || v > INT32_MAX)
      return support::MakeError(support::Errc::InvalidArgument, "DOCUMENT and PAGE must be 32-bit numbers");
  if (auto st = host::EnsurePracticeDatabase(); !st) return st.error();
  return CallOutput{BoolText(MoxDeleteXMLIntegrationFileEntry(static_cast<std::int16_t>(*archiv),
                                                              static_cast<std::int32_t>(*doc),
                                                              static_cast<std::int32_t>(*page))),
                    {}};
}

}  // namespace

// ZeigeArchiv takes no arguments; the delete export takes exactly three.
MOX_REGISTER_EXPORT("ZeigeArchiv", "", 0, 0, Zeige);
MOX_REGISTER_EXPORT("MoxDeleteXMLIntegrationFileEntry", "ARCHIVE DOCUMENT PAGE", 3, 3, DeleteEntry);
