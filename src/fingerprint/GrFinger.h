// The fingerprint SDK ("GrFinger.dll"), loaded on first use through
// compat::LoadLibrary. The SDK exports C functions that return 0 (or a
// quality >= 0) on success and a negative code on failure; its capture layer
// reports sensor events (20 unplugged, 21 plugged) and captured images
// through callbacks that arrive on the SDK's own thread.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "compat/Library.h"

namespace fingerprint {

inline constexpr const char* kSdkLibrary = "GrFinger.dll";
inline constexpr int kEventUnplugged = 20;
inline constexpr int kEventPlugged = 21;
inline constexpr int kQualityHigh = 2;
inline constexpr int kTemplateBuffer = 10000;

using StatusCallback = void (*)(const char* sensorId, int event);
using ImageCallback = void (*)(const char* sensorId, unsigned width, unsigned height, const unsigned char* raw,
                               int resolution);

class CGrFinger {
 public:
  // Loads the SDK and finds every function; false (nothing held) when the
  // library or one of its functions is missing.
  bool Load();
  bool IsLoaded() const { return m_library.IsLoaded(); }

  bool Initialize();
  void Finalize();
  bool CapInitialize(StatusCallback status);
  void CapFinalize();
  bool StartCapture(const std::string& sensorId, ImageCallback image);
  void StopCapture(const std::string& sensorId);
  // The quality (>= 0) with the template in `tpl`, or a negative code (`tpl` empty).
  int Extract(const unsigned char* raw, unsigned width, unsigned height, int resolution, std::string& tpl);
  bool IdentifyPrepare(const std::string& tpl);
  // The score against the prepared template, or a negative code.
  int Identify(const std::string& tpl);
  // False when the SDK refuses the bytes.
  bool EncodeBase64(const std::string& bytes, std::string& text);
  bool DecodeBase64(std::string_view text, std::string& bytes);

 private:
  struct Functions;
  compat::CLoadedLibrary m_library;
  std::shared_ptr<Functions> m_fn;
};

}  // namespace fingerprint
