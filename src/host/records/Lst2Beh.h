// Lines for the patient's treatment record, written as CZBeh records
// (CLst2Beh::LstVector2Beh). Used for comment lines (kind "k").
#pragma once
#include <string>
#include <vector>

struct SBehLine {
  std::string m_Art;      // "k" comment line
  std::string m_Datum;    // "YYYYMMDD"
  std::string m_PlanNr;   // empty when the line belongs to no plan
  std::string m_PatNr;
  std::string m_LebId;    // practitioner
  std::string m_Benutzer; // the user who wrote it
  std::string m_Text;
};

class CLst2Beh {
 public:
  // Writes the lines in order, each with the next running number of its
  // patient and day. False when one could not be written (the lines before
  // it stay written).
  static bool LstVector2Beh(const std::vector<SBehLine>& lines);
};

// The user working at this workstation: the workstation setting "Benutzer",
// else the workstation's name.
std::string GetMoxUser();
