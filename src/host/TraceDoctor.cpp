// `moxfremd doctor`: the trace settings and the trace file's size against its
// rotation.
#include <filesystem>
#include <vector>

#include "compat/Doctor.h"
#include "host/TraceFile.h"

namespace host {
namespace {

namespace fs = std::filesystem;

std::vector<compat::DoctorFinding> CheckSettings() {
  std::vector<compat::DoctorFinding> out;
  for (const MoxMachineNumber* s : {&kTraceLevel, &kTraceMaxSizeKB, &kTraceGenerations}) {
    const std::string problem = MoxMachineNumberProblem(*s);
    if (!problem.empty())
      out.push_back(compat::DoctorWarn(problem, std::string("correct ") + s->name + " in [Workstation] of C:\\Mox\\Workstation.ini"));
  }
  if (out.empty())
    out.push_back(compat::DoctorOk("TraceLevel=" + std::to_string(GetMoxMachineNumber(kTraceLevel)) +
                                   " TraceMaxSizeKB=" + std::to_string(GetMoxMachineNumber(kTraceMaxSizeKB)) +
                                   " TraceGenerations=" + std::to_string(GetMoxMachineNumber(kTraceGenerations))));
  return out;
}

std::vector<compat::DoctorFinding> CheckRotation() {
  const TraceRotation rotation = ReadTraceRotation();
  const fs::path file = TraceFilePath();
  std::error_code ec;
  const std::uint64_t size = fs::exists(file, ec) ? fs::file_size(file, ec) : 0;
  const std::string sizeText = std::to_string(size / 1024) + " KB";
  if (rotation.maxBytes == 0)
    return {compat::DoctorWarn("TraceMaxSizeKB=0: the trace file (" + sizeText + ") grows without limit",
                               "set TraceMaxSizeKB in C:\\Mox\\Workstation.ini (default 10240)")};
  // A line is never cut, so a file may pass its limit by one line; twice the
  // limit means rotation does not happen (the file or folder cannot be renamed).
  if (size > 2 * rotation.maxBytes)
    return {compat::DoctorWarn("the trace file is " + sizeText + ", past twice its limit of " +
                                   std::to_string(rotation.maxBytes / 1024) + " KB: it is not rotated",
                               "let the suite's user rename files in " + compat::DoctorText(file.parent_path().string()))};
  return {compat::DoctorOk("trace file " + sizeText + " of " + std::to_string(rotation.maxBytes / 1024) + " KB, " +
                           std::to_string(rotation.generations) + " older files kept")};
}

const compat::DoctorCheckRegistrar g_settings("trace", "settings", CheckSettings);
const compat::DoctorCheckRegistrar g_rotation("trace", "rotation", CheckRotation);

}  // namespace
}  // namespace host
