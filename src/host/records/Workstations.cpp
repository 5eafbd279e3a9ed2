/*
 * Gives each root a workstation number from the practice database's workstation table. It keeps
 * that number and the root's absolute folder in the machine settings. A setup step at 620 calls
 * RegisterWorkstation on a read-write connection. RegisterNewWorkstation takes the next number and
 * inserts the row inside a transaction, and writes both settings only after the commit.
 * ConfirmWorkstationOfThisRoot compares the stored folder with the current one and registers anew
 * when they differ.
 */
#include "host/records/Workstations.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "store/PracticeStore.h"
#include "support/Clock.h"
#include "support/CodePage.h"

namespace host {
namespace {

// The same ceiling bounds the range accepted when reading the number setting back.
constexpr int kMaxWorkstation = 999;

support::Status SetUpWorkstationNumber(const compat::RootSetupOptions&) {
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  if (!conn) return conn.error();
  auto number = RegisterWorkstation(**conn);
  if (!number) return number.error();
  return {};
}

// A namespace-scope object, so the step is registered during static initialisation.
const compat::RootSetupRegistrar g_workstation(620, "workstation number", SetUpWorkstationNumber);

std::string ThisRootFolder() {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::absolute(compat::RootDir(), ec);
  // If making the path absolute fails, the root folder as given is normalised instead. The result
  // is converted to CP1252 so it compares with the stored setting.
  return support::Utf8ToAnsi((ec ? compat::RootDir() : root).lexically_normal().string());
}

support::Result<int> RegisterNewWorkstation(store::Connection& c) {
  // Under the write lock no other root takes the same number.
  store::Transaction tx(c);
  if (auto st = tx.Begin(); !st) return st.error();
  // coalesce makes an empty table yield 1. With rows 1, 2 and 5 the next number is 6, so gaps are
  // never filled.
  auto next = store::Query(c, "SELECT coalesce(max(Nummer), 0) + 1 FROM workstation");
  if (!next) return next.error();
  const std::int64_t number = store::ValueInt((*next)[0][0]);
  // This returns before the insert and before Commit, so no row is written.
  if (number > kMaxWorkstation)
    return support::MakeError(support::Errc::Unsupported, "the practice database has no free workstation number left");
  auto added = store::Execute(c, "INSERT INTO workstation (Nummer, Name, Angemeldet) VALUES (?, ?, ?)",
                              {number, GetWorkstation(), support::Now().Text()});
  if (!added) return added.error();
  if (auto st = tx.Commit(); !st) return st.error();
  // The settings are written after the commit. If one of them fails, the inserted row stays in the
  // table while the error is returned.
  if (auto st = SetMoxMachineParameter(kWorkstationNumberSetting, std::to_string(number)); !st) return st.error();
  if (auto st = SetMoxMachineParameter(kWorkstationRootSetting, ThisRootFolder()); !st) return st.error();
  return static_cast<int>(number);
}

}  // namespace

int WorkstationNumber() {
  return static_cast<int>(GetMoxMachineNumber(kWorkstationNumberSetting, 1, 1, kMaxWorkstation));
}

support::Result<int> RegisterWorkstation(store::Connection& c) {
  // The default 0 here means "no number yet", unlike WorkstationNumber, which defaults to 1.
  if (GetMoxMachineNumber(kWorkstationNumberSetting, 0, 1, kMaxWorkstation) != 0) {
    if (GetMoxMachineParameter(kWorkstationRootSetting).empty())
      if (auto st = SetMoxMachineParameter(kWorkstationRootSetting, ThisRootFolder()); !st) return st.error();
    return WorkstationNumber();
  }
  return RegisterNewWorkstation(c);
}

support::Status ConfirmWorkstationOfThisRoot() {
  if (store::PracticeDatabaseLocation() == store::kSqliteLocation) return {};
  if (GetMoxMachineNumber(kWorkstationNumberSetting, 0, 1, kMaxWorkstation) == 0) return {};
  const std::string recorded = GetMoxMachineParameter(kWorkstationRootSetting);
  const std::string here = ThisRootFolder();
  // A root with a number but no folder setting just records the current folder and keeps its
  // number.
  if (recorded.empty()) return SetMoxMachineParameter(kWorkstationRootSetting, here);
  if (recorded == here) return {};
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  if (!conn) return conn.error();
  // The old number is read only for the trace below.
  const int old = WorkstationNumber();
  auto number = RegisterNewWorkstation(**conn);
  if (!number) return number.error();
  MOX_TRACE(1, "records", "root registered for %s found in %s: workstation %d instead of %d", recorded.c_str(),
            here.c_str(), *number, old);
  return {};
}

}  // namespace host
