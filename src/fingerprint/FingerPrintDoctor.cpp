// `moxfremd doctor`: the fingerprint SDK loads when it is installed; a
// workstation without a reader has none, which is no fault.
#include <vector>

#include "compat/Doctor.h"
#include "fingerprint/GrFinger.h"

namespace fingerprint {
namespace {

const compat::DoctorCheckRegistrar g_sdk("fingerprint", "sdk", [] {
  return std::vector{compat::CheckLibrary("the fingerprint SDK", kSdkLibrary, compat::DoctorLevel::Ok)};
});

}  // namespace
}  // namespace fingerprint
