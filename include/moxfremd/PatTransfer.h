// The exchange with the patient-advisor program: CPatTransfer holds the
// patient, the findings and the plan handed to the program and what it sends
// back. Export writes the transfer file (root "ktov_transfer"), Import reads
// the program's answer file. Texts are CP1252.
#pragma once
#include <cstdint>
#include <map>
#include <string>

// Plan items by position, in ascending order.
using OvPlanItems = std::map<std::int32_t, std::string>;

// One head of the plan as the advisor sees it ("head" or "head1" in the file).
struct SOvPlanHead {
  std::string m_BefundOK;  // upper-jaw findings, three characters a tooth
  std::string m_BefundUK;  // lower-jaw findings
  OvPlanItems m_Plan;
  std::int32_t m_Metall = 0;  // metal choice
  std::string m_StiftOK;      // post entries, upper and lower jaw
  std::string m_StiftUK;
};

// The plan data the caller owns and fills. The advisor uses the two heads;
// the other members belong to the planning code and travel unchanged.
struct SOvPlanData {
  SOvPlanHead m_Head;   // first head
  SOvPlanHead m_Head1;  // second head
  std::string m_PlanNr;
  std::string m_Text;
  long long m_BetragCent = 0;
  bool m_Genehmigt = false;
};

class CPatTransfer {
 public:
  // Copyable and assignable: every member is a value, so copies are deep.
  std::string kzvgebiet;  // billing region of the practice
  std::string kzvabrnr;   // the mandant's billing number with the association
  std::string pvsmdid;    // mandant id of the working context
  std::string firstname;
  std::string lastname;
  std::string street;
  std::string zipcode;  // with the country code in front for a country other than "D"
  std::string city;
  std::string dateofbirth;
  std::string salutation;
  std::string sex;
  std::string title;
  std::string pvspatnr;
  std::string nameaffix;
  std::string lehandle;  // treating dentist; set by the caller
  SOvPlanData plandata;
  bool imported = false;  // an answer file with a matching root was read

  // Reads the patient with address (read-only database). Not found: nothing
  // changes. Found: the patient members, then the mandant of dbMdId and its
  // practice (when both are found) for the first three members. True when
  // the patient was found.
  bool FillPat(const std::string& patNr);
  // 32 tooth codes: 16 upper jaw, then 16 lower jaw (a shorter text counts
  // as padded with blanks).
  void FillBefund(const std::string& befund);
  // 16 tooth codes to the file's findings text: "x" -> "f", "p" -> "k",
  // each code padded to three characters, trailing blanks removed.
  static std::string MakeBefund(const std::string& codes);

  // Writes the transfer file (an existing one is deleted first). False when
  // the old file cannot be deleted (logged, nothing written) or the new one
  // cannot be written.
  bool Export(const std::string& path);
  // Reads the answer file when it exists: a root named "ktov_transfer" (any
  // case) sets the members found there and `imported`; anything else (not
  // XML, entities, another root) changes nothing. Returns `imported`.
  bool Import(const std::string& path);
};

// Plan items as the file holds them: "key,text;key,text" in key order.
std::string OvPlanToText(const OvPlanItems& items);
// The reverse: split at ";", each part at its first ","; the text before the
// comma is read as a decimal number as atoi does (leading digits, else 0).
// Empty parts are skipped; a part without a comma gives its key an empty text.
OvPlanItems OvPlanFromText(const std::string& text);
