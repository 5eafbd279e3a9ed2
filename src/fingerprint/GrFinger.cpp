/*
 * Wraps the fingerprint SDK's exported C functions behind CGrFinger. Load looks up all eleven
 * entry points into a Functions table and publishes it only when every one is found, and each
 * other method checks IsLoaded before calling through it. The wrappers turn the SDK's
 * negative-code convention into false or a negative return. Output comes back through buffers
 * sized here, and the length the SDK reports is checked against the buffer before any bytes are
 * copied out. IdentifyPrepare sets the template that later Identify calls score against.
 */
#include "fingerprint/GrFinger.h"

#include <climits>
#include <vector>

namespace fingerprint {

// make_shared value-initialises this table, so a pointer Load never reached stays null; the table
// reaches m_fn only when all are non-null.
struct CGrFinger::Functions {
  int (*initialize)();
  int (*finalize)();
  int (*capInitialize)(StatusCallback);
  int (*capFinalize)();
  int (*startCapture)(const char*, ImageCallback);
  int (*stopCapture)(const char*);
  // The size pointers are in/out: the caller passes the buffer capacity and the SDK writes back
  // the length it used.
  int (*extract)(const unsigned char*, unsigned, unsigned, int, unsigned char*, int*);
  int (*identifyPrepare)(const unsigned char*, int);
  int (*identify)(const unsigned char*, int, int*);
  int (*encode)(const unsigned char*, int, char*, int*);
  int (*decode)(const char*, int, unsigned char*, int*);
};

namespace {

// Views the string's storage as unsigned bytes without copying, so it is valid only while the
// string lives unchanged.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Stores the looked-up pointer, null when absent, and reports whether it was found, so Load's
// chain of && stops at the first missing name.
template <typename Fn>
bool Find(const compat::CLoadedLibrary& library, const char* name, Fn*& fn) {
  fn = library.Proc<Fn>(name);
  return fn != nullptr;
}

}  // namespace

bool CGrFinger::Load() {
  if (IsLoaded()) return true;
  if (!m_library.Load(kSdkLibrary)) return false;
  // Filling a local table and moving it in only on success leaves m_fn untouched when a name is
  // missing.
  auto fn = std::make_shared<Functions>();
  const bool all = Find(m_library, "FpInitialize", fn->initialize) && Find(m_library, "FpFinalize", fn->finalize) &&
                   Find(m_library, "FpCapInitialize", fn->capInitialize) &&
                   Find(m_library, "FpCapFinalize", fn->capFinalize) &&
                   Find(m_library, "FpCapStartCapture", fn->startCapture) &&
                   Find(m_library, "FpCapStopCapture", fn->stopCapture) && Find(m_library, "FpExtract", fn->extract) &&
                   Find(m_library, "FpIdentifyPrepare", fn->identifyPrepare) &&
                   Find(m_library, "FpIdentify", fn->identify) && Find(m_library, "FpEncodeBase64", fn->encode) &&
                   Find(m_library, "FpDecodeBase64", fn->decode);
  // Freeing the library keeps IsLoaded false, so no wrapper can reach a table with null entries.
  if (!all) {
    m_library.Free();
    return false;
  }
  m_fn = std::move(fn);
  return true;
}

bool CGrFinger::Initialize() { return IsLoaded() && m_fn->initialize() >= 0; }
void CGrFinger::Finalize() {
  if (IsLoaded()) m_fn->finalize();
}
bool CGrFinger::CapInitialize(StatusCallback status) { return IsLoaded() && m_fn->capInitialize(status) >= 0; }
void CGrFinger::CapFinalize() {
  if (IsLoaded()) m_fn->capFinalize();
}
bool CGrFinger::StartCapture(const std::string& sensorId, ImageCallback image) {
  return IsLoaded() && m_fn->startCapture(sensorId.c_str(), image) >= 0;
}
void CGrFinger::StopCapture(const std::string& sensorId) {
  if (IsLoaded()) m_fn->stopCapture(sensorId.c_str());
}

// Example: the SDK returns quality 2 with size 512, so tpl holds 512 bytes and 2 is returned. A
// result of 0 with size 0 or 12000 leaves tpl empty and gives -1, so a non-negative return always
// comes with a template.
int CGrFinger::Extract(const unsigned char* raw, unsigned width, unsigned height, int resolution, std::string& tpl) {
  tpl.clear();
  if (!IsLoaded()) return -1;
  std::vector<unsigned char> buffer(kTemplateBuffer);
  int size = kTemplateBuffer;
  const int result = m_fn->extract(raw, width, height, resolution, buffer.data(), &size);
  if (result >= 0 && size > 0 && size <= kTemplateBuffer) tpl.assign(buffer.begin(), buffer.begin() + size);
  return result >= 0 && tpl.empty() ? -1 : result;
}

bool CGrFinger::IdentifyPrepare(const std::string& tpl) {
  // Oversized templates are refused before the SDK sees them, which also keeps the int cast of the
  // size in range.
  return IsLoaded() && tpl.size() <= kTemplateBuffer && m_fn->identifyPrepare(Bytes(tpl), static_cast<int>(tpl.size())) >= 0;
}

int CGrFinger::Identify(const std::string& tpl) {
  if (!IsLoaded() || tpl.size() > kTemplateBuffer) return -1;
  int score = 0;
  const int result = m_fn->identify(Bytes(tpl), static_cast<int>(tpl.size()), &score);
  // On SDK failure its negative code takes the place of the score.
  return result < 0 ? result : score;
}

bool CGrFinger::EncodeBase64(const std::string& bytes, std::string& text) {
  if (!IsLoaded() || bytes.size() > kTemplateBuffer * 2) return false;
  // Four characters per three bytes plus 8 spare: 10003 bytes give 13344 chars, room for the 13340
  // that Base64 needs.
  std::vector<char> buffer(bytes.size() / 3 * 4 + 8);
  int size = static_cast<int>(buffer.size());
  if (m_fn->encode(Bytes(bytes), static_cast<int>(bytes.size()), buffer.data(), &size) < 0) return false;
  // A reported length equal to the buffer size is refused here.
  if (size < 0 || size >= static_cast<int>(buffer.size())) return false;
  text.assign(buffer.data(), static_cast<size_t>(size));
  return true;
}

bool CGrFinger::DecodeBase64(std::string_view text, std::string& bytes) {
  if (!IsLoaded() || text.size() > INT_MAX / 2) return false;
  // Three bytes per four characters plus 3: eight characters give a 9-byte buffer.
  std::vector<unsigned char> buffer(text.size() / 4 * 3 + 3);
  int size = static_cast<int>(buffer.size());
  if (m_fn->decode(text.data(), static_cast<int>(text.size()), buffer.data(), &size) < 0) return false;
  // Unlike encoding, a length that fills the buffer exactly is accepted.
  if (size < 0 || size > static_cast<int>(buffer.size())) return false;
  bytes.assign(buffer.begin(), buffer.begin() + size);
  return true;
}

}  // namespace fingerprint
