/*
 * Builds and reads the signer list shared by the signing dialogs. FillSigBehandler adds one row
 * per dentist who can sign, labelled from the staff and address records, then a last practice-card
 * row, and returns the dentist pairs. ConfirmSigner maps the selected row back through those same
 * pairs, so the pairs and the rows have to stay in step between the two calls.
 */
#include "ebz/DiaEBZSigner.h"

#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPersonal.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

namespace ebz {
namespace {

// "KEL Dr. Karl Keller" from the staff record and its address; the person id
// when there is none.
std::string DentistLine(const std::string& pid) {
  CZPersonal pers(dbDatabaseRO);
  pers.ClearAll();
  pers.m_PersNr = pid;
  // Without a staff record, the row shows the bare person id.
  if (pers.GetByK1() != kKtOk) return pid;
  CZAdr adr(dbDatabaseRO);
  adr.ClearAll();
  adr.m_AdrNr = pers.m_AdrNr;
  const std::string name = adr.GetByK1() == kKtOk ? adr.MakeFullName(0) : std::string();
  // The inner trim drops the mnemonic's padding and the outer one the joining space when a part is
  // empty, so mnemonic "KEL " with no address gives "KEL".
  const std::string line = Trim(Trim(pers.m_Mnemo) + " " + name);
  return line.empty() ? pid : line;
}

// The person id of the dentist (LebId) valid today.
std::string PidOf(const std::string& lebId) {
  if (Trim(lebId).empty()) return {};
  CZLeb leb(dbDatabaseRO);
  leb.ClearAll();
  // Only a dentist record valid on today's date counts; otherwise the id is empty and no row is
  // chosen by it.
  return leb.GetValid(lebId, GetKtDate()) == kKtOk ? Trim(leb.m_PersNr) : std::string();
}

}  // namespace

SignerPids FillSigBehandler(CWPFMatrixBase& list, const std::string& lebId) {
  SignerPids pids = CEplanAntrag::DoGetSigPid();
  list.DeleteAllRows();
  list.SetColumns({"Behandler", "ZA-Nr"});
  const std::string treating = PidOf(lebId);
  int selected = 0;
  for (size_t i = 0; i < pids.size(); ++i) {
    list.AddRow({DentistLine(pids[i].first), pids[i].second});
    // When several rows match, the last one wins; without a match, row 0 stays selected.
    if (!treating.empty() && pids[i].first == treating) selected = static_cast<int>(i);
  }
  list.AddRow({"Praxisausweis (SMC-B)", ""});
  list.SetSelectedRow(selected);
  // With exactly one dentist the list is hidden and that dentist, row 0, stays selected; with
  // none, only the practice-card row exists and it is shown.
  list.ShowWindow(pids.size() != 1);
  return pids;
}

bool ConfirmSigner(const CWPFMatrixBase& list, const SignerPids& pids, int& type, std::string& id) {
  const int row = list.GetSelectedRow();
  // Valid rows run from 0 to pids.size(), the last being the practice card; a negative row means
  // nothing is selected.
  if (row < 0 || row > static_cast<int>(pids.size())) return false;
  if (row == static_cast<int>(pids.size())) {
    if (SollIch("Achtung!", support::Ansi("Die Beantragung wird mit dem SMC-B anstatt mit der eHBA signiert.\n"
                                          "Die Signatur mit dem SMC-B ist nur in Ausnahmefällen zulässig.\n"
                                          "Möchten Sie die Signatur der Beantragung mit dem SMC-B jetzt "
                                          "durchführen?")) != kMsgYes)
      return false;
    type = 2;
    id.clear();
    return true;
  }
  type = 1;
  // An id the caller already set is kept, whatever row is selected.
  if (Trim(id).empty()) id = pids[static_cast<size_t>(row)].first;
  return true;
}

}  // namespace ebz
