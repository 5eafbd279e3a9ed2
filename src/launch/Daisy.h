// DAISY (billing reasoning) and the fee commentary: the settings look-up the
// DAISY exports share.
#pragma once
#include <string>

namespace launch {

// DAISY's program and variant: 1 nothing found, 4 a local installation,
// 5 the online variant ("Version" exactly "online"; "Daisy" only).
struct DaisySettings {
  std::string program;
  std::string version;
  int variant = 1;
};
// Key `name` of section `name` in ".\<name>.INI" (current folder), else in
// "<name>.INI" of the Windows folder, else in WIN.INI; "Version" from the
// same file.
DaisySettings LookUpDaisy(const std::string& name);

// UseAsgard reads its setting once per process; this forgets it, as a new
// process would (tests).
void ForgetUseAsgard();

// The fee commentary for one fee number (schedule prefix and number).
void ShowFeeCommentary(const std::string& feeId);

}  // namespace launch
