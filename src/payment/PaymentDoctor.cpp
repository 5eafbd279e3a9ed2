// `moxfremd doctor`: the payment terminal's libraries (both interfaces) and
// the bank-data library load.
#include <vector>

#include "compat/Doctor.h"

namespace payment {
namespace {

const compat::DoctorCheckRegistrar g_terminal("payment", "terminal", [] {
  return std::vector{compat::CheckLibrary("the terminal library, newer interface", "MKL32.dll", compat::DoctorLevel::Warn),
                     compat::CheckLibrary("the terminal library, older interface", "MKL.DLL", compat::DoctorLevel::Warn)};
});
const compat::DoctorCheckRegistrar g_bankData("payment", "bank-data", [] {
  return std::vector{compat::CheckLibrary("the bank-data library", "SEVDTA20.DLL", compat::DoctorLevel::Warn)};
});

}  // namespace
}  // namespace payment
