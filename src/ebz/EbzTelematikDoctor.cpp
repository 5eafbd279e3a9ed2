// `moxfremd doctor`: the telematics module signing and KIM go through loads.
#include <vector>

#include "compat/Doctor.h"

namespace ebz {
namespace {

const compat::DoctorCheckRegistrar g_module("ebz", "telematics", [] {
  return std::vector{compat::CheckLibrary("the telematics module", "moxegk.dll", compat::DoctorLevel::Warn)};
});

}  // namespace
}  // namespace ebz
