// CMoxArchiv: the preview of an archive entry's document.
#include <filesystem>

#include "compat/PathMap.h"
#include "compat/TempFile.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "moxfremd/MoxArchiv.h"

using compat::Variant;

namespace {

constexpr int kFormatBitmap = 5;
// A first page larger than this is not read for a preview.
constexpr std::uintmax_t kMaxPageBytes = 64u * 1024 * 1024;

// Removes the reserved name and every page exported beside it.
void RemoveExport(const std::string& base) {
  namespace fs = std::filesystem;
  const fs::path native = compat::MapPath(base);
  const std::string stem = native.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(native.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(stem, 0) == 0) fs::remove(it->path(), ec);
}

}  // namespace

// The archive has no preview of its own: the first page is exported as a
// bitmap (as DoLoadDocument fetches pages) into a temporary name, read and
// scaled. Nothing is shown to the user when it fails: the dialog then shows
// no picture.
bool CMoxArchiv::GetPreview(const std::string& patNr, const std::string& entryKey, int width, int height,
                            support::Bitmap& preview) {
  preview = {};
  int archivId = 0;
  long diskId = 0, fileId = 0;
  std::string reference;
  if (!Connected() || width <= 0 || height <= 0 || !ArchivGetId(patNr, entryKey, archivId, diskId, fileId, reference))
    return false;
  if (!m_disp.CallBool(8, {Variant::I2(static_cast<std::int16_t>(archivId))})) return false;
  std::string base;
  if (compat::GetTempFileName(GetMoxTempPath(), "avs", 0, base) == 0) return false;
  const bool next = UseNewMethods();
  std::vector<Variant> exp{Variant::I2(static_cast<std::int16_t>(archivId)), Variant::I4(static_cast<std::int32_t>(diskId)),
                           Variant::I4(static_cast<std::int32_t>(fileId)), Variant::Bstr(base),
                           Variant::I2(kFormatBitmap)};
  if (next) exp.push_back(Variant::Bstr(""));
  bool ok = m_disp.CallBool(next ? 87 : 25, exp);
  if (ok) {
    auto bytes = compat::posix::ReadWholeFile(compat::MapPath(base + "00.bmp"), kMaxPageBytes);
    auto page = bytes ? support::DecodeBmp(*bytes) : support::Result<support::Bitmap>(bytes.error());
    ok = page.ok();
    if (ok) preview = support::FitInto(*page, width, height);
  }
  RemoveExport(base);
  return ok;
}
