// The exported document functions; failures are traced, the caller sees the
// result.
#include "compat/Process.h"
#include "documents/OpenFile.h"
#include "documents/RtfLetter.h"
#include "host/ExportGuard.h"
#include "host/audit/HandOff.h"
#include "host/Trace.h"
#include "moxfremd/Documents.h"

namespace {

// Writes a failure to the trace at level 1 under "documents" and returns only the success flag, so
// each export's caller sees a plain bool.
bool Traced(const support::Status& st) {
  if (!st) MOX_TRACE(1, "documents", "%s", st.error().message.c_str());
  return st.ok();
}

template <class T>
bool Traced(const support::Result<T>& result) {
  // Turns any Result into a Status carrying the same error, so failures share one trace path.
  return Traced(result ? support::Status() : support::Status(result.error()));
}

}  // namespace

bool OpenFileByType(compat::HWND window, const char* path, int showMode) try {
  if (!path) return false;
  // A null path returns false before the shell is called.
  return Traced(compat::Shell().Execute("open", path, "", ""));
} MOX_EXPORT_CATCH("documents", false)

bool OpenFileByTypeDB(compat::HWND window, const char* path, int showMode) try {
  // The && short-circuits, so a null path never reaches OpenCopyWithWait.
  return path && Traced(documents::OpenCopyWithWait(path));
} MOX_EXPORT_CATCH("documents", false)

bool ShowRTFFileEx(compat::HWND window, const char* templateName, const CMapStringToString& values,
                   const char* outputPath) try {
  if (!templateName || !outputPath) return false;
  // The steps run in order: write the letter, record the hand-off in the journal, then open the
  // letter. A failed journal entry stops the letter from being opened.
  if (!Traced(documents::MakeLetter(templateName, values, outputPath))) return false;
  if (!host::audit::RecordHandOff(documents::LetterHandOff(templateName))) return false;
  return Traced(documents::OpenCopyWithWait(outputPath));
} MOX_EXPORT_CATCH("documents", false)

bool ShowRTFFile(compat::HWND window, const char* templateName, const CMapStringToString& values) try {
  // The temporary ".rtf" name becomes the output path. From there everything runs as in
  // ShowRTFFileEx.
  auto path = documents::TempLetterPath();
  if (!Traced(path)) return false;
  return ShowRTFFileEx(window, templateName, values, path->c_str());
} MOX_EXPORT_CATCH("documents", false)
