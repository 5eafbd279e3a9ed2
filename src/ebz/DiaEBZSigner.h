// The signer list SIGBEH shared by the choice and the signer dialog (the
// rows are described in moxfremd/DiaEBZ.h).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host/dialog/WPFControls.h"

namespace ebz {

using SignerPids = std::vector<std::pair<std::string, std::string>>;  // (person id, dentist number)

// Fills the list: a row per dentist that can sign, then the practice card;
// selects the treating dentist (LebId), else the first row; hides the list
// when exactly one dentist can sign. Returns the dentists, row by row.
SignerPids FillSigBehandler(CWPFMatrixBase& list, const std::string& lebId);

// Reads the choice: type 2 for the practice-card row after the user agreed
// to sign with it (the id is cleared), else type 1 with the selected
// dentist's person id when `id` is still empty. False when the user declined
// the practice card or nothing is selected: the dialog stays.
bool ConfirmSigner(const CWPFMatrixBase& list, const SignerPids& pids, int& type, std::string& id);

}  // namespace ebz
