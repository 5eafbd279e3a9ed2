#include "host/records/Workstations.h"

#include "compat/RootSetup.h"
#include "host/Workstation.h"
#include "store/PracticeStore.h"
#include "support/Clock.h"

namespace host {
namespace {

constexpr int kMaxWorkstation = 999;

support::Status SetUpWorkstationNumber(const compat::RootSetupOptions&) {
  auto conn = store::OpenPracticeStore(store::OpenMode::ReadWrite);
  if (!conn) return conn.error();
  auto number = RegisterWorkstation(**conn);
  if (!number) return number.error();
  return {};
}

const compat::RootSetupRegistrar g_workstation(620, "workstation number", SetUpWorkstationNumber);

}  // namespace

int WorkstationNumber() {
  return static_cast<int>(GetMoxMachineNumber(kWorkstationNumberSetting, 1, 1, kMaxWorkstation));
}

support::Result<int> RegisterWorkstation(store::Connection& c) {
  if (GetMoxMachineNumber(kWorkstationNumberSetting, 0, 1, kMaxWorkstation) != 0) return WorkstationNumber();
  // Under the write lock no other root takes the same number.
  store::Transaction tx(c);
  if (auto st = tx.Begin(); !st) return st.error();
  auto next = store::Query(c, "SELECT coalesce(max(Nummer), 0) + 1 FROM workstation");
  if (!next) return next.error();
  const std::int64_t number = store::ValueInt((*next)[0][0]);
  if (number > kMaxWorkstation)
    return support::MakeError(support::Errc::Unsupported, "the practice database has no free workstation number left");
  auto added = store::Execute(c, "INSERT INTO workstation (Nummer, Name, Angemeldet) VALUES (?, ?, ?)",
                              {number, GetWorkstation(), support::Now().Text()});
  if (!added) return added.error();
  if (auto st = tx.Commit(); !st) return st.error();
  if (auto st = SetMoxMachineParameter(kWorkstationNumberSetting, std::to_string(number)); !st) return st.error();
  return static_cast<int>(number);
}

}  // namespace host
