// Checked amount arithmetic of the lab invoice. Every function returns false
// when a result does not fit into an int (a hostile file can hold any
// numbers); callers decide how an unrepresentable amount shows.
#pragma once

#include <climits>

#include "moxfremd/LabRechKZBV.h"

namespace labinvoice {

// Stored for an amount that does not fit into an int; no real invoice has it.
constexpr int kUngueltigerBetrag = INT_MIN;

// Whether the position's quantity is a count (else thousandths of a unit):
// not EDM, below 33 and the invoice not always in thousandths.
bool MengeIstAnzahl(const CLabRechKZBVPosition& pos, bool bImmer1000);
bool PositionBetrag(const CLabRechKZBVPosition& pos, bool bImmer1000, int& betrag);
// Sum of the position amounts of one group, or of its EDM positions only.
bool GruppenNetto(const CLabRechKZBVMWSTGruppe& gruppe, bool bImmer1000, int& netto);
bool EdmNetto(const CLabRechKZBVMWSTGruppe& gruppe, int& netto);
// net * rate / 1000, rounded half away from zero.
bool Mehrwertsteuer(int netto, int satz, int& mwst);
bool AddBetrag(int a, int b, int& summe);

}  // namespace labinvoice
