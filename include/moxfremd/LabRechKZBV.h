// A dental laboratory's electronic invoice (root element "Laborabrechnung"):
// header, up to three VAT groups and their positions, the arithmetic the suite
// applies to it, the plausibility checks, the billing regions, a plain-text
// rendering and the order number that ties an invoice to a patient's plan.
//
// Units: amounts are cents (1234 is 12,34 EUR), VAT rates tenths of a percent
// (190 is 19 %), quantities either a count or thousandths of a unit (see
// Immer1000). Every text is CP1252. Fields are public: the suite and the
// reader fill them member by member.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "host/xml/SAXHandlers.h"

// One invoice line.
class CLabRechKZBVPosition {
 public:
  // Kinds of position; stored as an integer in m_Art.
  enum ARTEN { ART_BEL = 0, ART_NBL = 1, ART_EDM = 2, ART_MAT = 3, ART_RBT = 4 };

  CLabRechKZBVPosition() = default;
  CLabRechKZBVPosition(const CLabRechKZBVPosition&) = default;
  CLabRechKZBVPosition& operator=(const CLabRechKZBVPosition&) = default;
  virtual ~CLabRechKZBVPosition() = default;

  // The code of the kind as written in the file: "BEL", "NBL", "EDM", "MAT",
  // "RBT"; empty for a value outside the enumeration.
  std::string Art() const;
  // Sets the kind from an exact, case-sensitive code; false (kind unchanged)
  // for anything else.
  bool SetArt(std::string_view code);

  // Incomplete: a BEL item without number, no description, or quantity 0
  // (blank means empty or only white space).
  bool IsBlank() const;

  // Amount in cents. The quantity is a count when the kind is not EDM, the
  // quantity is below 33 and bImmer1000 is false; otherwise thousandths
  // (price * quantity / 1000, rounded half away from zero). RBT is negated.
  // -1 when the amount does not fit into an int (the platform's MulDiv answer).
  int CalcBetrag(bool bImmer1000) const;

  int m_Art = ART_BEL;
  std::string m_Nummer;        // fee-list number; BEL only
  std::string m_Beschreibung;
  int m_Einzelpreis = 0;       // unit price, cents
  int m_Menge = 0;             // count or thousandths
};

// One VAT group; a group without positions counts as absent.
class CLabRechKZBVMWSTGruppe {
 public:
  CLabRechKZBVMWSTGruppe() = default;
  CLabRechKZBVMWSTGruppe(const CLabRechKZBVMWSTGruppe&) = default;
  CLabRechKZBVMWSTGruppe& operator=(const CLabRechKZBVMWSTGruppe&) = default;
  virtual ~CLabRechKZBVMWSTGruppe() = default;

  bool HasPositions() const { return !m_Positionen.empty(); }

  int m_Zwischensumme_netto = 0;
  int m_Mehrwertsteuersatz = 0;   // tenths of a percent
  int m_Mehrwertsteuerbetrag = 0;
  std::vector<CLabRechKZBVPosition> m_Positionen;  // document order
};

// The invoice. Copy and assignment copy everything deeply. It is its own SAX
// content handler while a file is read (FromXMLFile).
class CLabRechKZBV : public SAXContentHandlerImpl {
 public:
  static constexpr int MAX_MWST_GRUPPEN = 3;
  // Number of billing regions; this index means "none".
  static constexpr int ABRECHNUNGSBEREICH_KEINER = 17;

  // Element states of the reader: which of the four known elements is open.
  enum STATE {
    STATE_UNBEKANNT = 0,
    STATE_LABORABRECHNUNG = 1,
    STATE_RECHNUNG = 2,
    STATE_MWSTGRUPPE = 3,
    STATE_POSITION = 4,
  };
  struct STATES {
    const char* name;  // element name; nullptr ends the table
    STATE state;
  };
  static const STATES s_States[];

  CLabRechKZBV();
  CLabRechKZBV(const CLabRechKZBV&) = default;
  CLabRechKZBV& operator=(const CLabRechKZBV&) = default;
  virtual ~CLabRechKZBV() = default;

  // Empties file name, version, laboratory, place, date, invoice and order
  // number; region to none; totals and every group's amounts to 0 and its
  // positions removed; clears "invoice element seen". Keeps the three
  // laboratory-software fields, the error text and the reading stack.
  void Clear();

  // Whether quantities are thousandths: version 4 or later; any other stated
  // version: no; no version: yes when a BEL or NBL quantity is 1000 or more.
  bool Immer1000() const;

  // Recomputes every group's net and VAT (own rate) and the three totals from
  // the positions. An amount that does not fit into an int is stored as
  // INT_MAX / INT_MIN, so that TestBetraege fails afterwards.
  void CalcBetraege();
  // Puts one rate on all three groups and recomputes VAT and gross from the
  // stored nets (nets are not recomputed).
  void SetMwSt(int nSatz);
  // True when every stored group net and VAT and the three totals equal the
  // amounts recomputed from the positions, to the cent. False when any
  // recomputed amount does not fit into an int.
  bool TestBetraege() const;
  // True when no position of any group is blank.
  bool TestMussFelder() const;
  // Drops every blank position; the others keep their order.
  void RemoveBlankPositions();
  // Gross amount of the precious-metal (EDM) positions, quantities always
  // thousandths, each group's VAT added when both its EDM sum and its rate
  // are at least 1.
  int CalcEDM() const;
  // Number of BEL units whose number begins with "97" (thousandths read as
  // whole units, truncated).
  int CountBEL9700() const;

  // Reads an invoice file (under the data path from the file store, else
  // from the file system), validating it against its schema: the one the
  // file names, looked up beside the file, then in the read-only data
  // folder's "Laborabrechnung\", then the schema built into the library (a
  // file is never refused only for the schema it names). False with the
  // first error in m_ErrorText; the invoice then holds what was read so far
  // and must not be used.
  bool FromXMLFile(const std::string& path);
  // Writes the invoice (UTF-8) into the file store or to a plain file. On
  // success the file name becomes the path; on failure nothing is stored and
  // the file name is unchanged.
  bool ToXMLFile(const std::string& path);

  // Content-handler callbacks of the reader.
  HRESULT startElement(const std::string& namespaceUri, const std::string& localName,
                       const std::string& qName, const SAXAttributes& attributes) override;
  HRESULT endElement(const std::string& namespaceUri, const std::string& localName,
                     const std::string& qName) override;

  // The order folder: data path, "LabRechKZBV\", then patient number, plan
  // number and order number each followed by a backslash, blanks removed.
  // Empty text when a part is not one plain name.
  static std::string Auftragsordner(const std::string& patNr, const std::string& lfdPlan,
                                    const std::string& lfdNr);
  // The first invoice file of an order, or empty text. Mode 0: "I", then
  // "M"; 1: only "I"; 2: only "M".
  static std::string FindFile(const std::string& patNr, const std::string& lfdPlan,
                              const std::string& lfdNr, int mode);
  // Full path for a new invoice file of the order (in "I" for a file from the
  // laboratory, else "M"), named after the order number; empty text when no
  // order number can be built.
  static std::string CreateAuftragspfad(const std::string& patNr, const std::string& lfdPlan,
                                        const std::string& lfdNr, bool bVomLabor);

  // The billing region's two-digit number ("30" for Berlin); empty for none.
  std::string AbrechnungsbereichNummer() const;

  // "%d,%02d" of the cents with a leading "-" when negative: -5 gives
  // "-0,05", 123456 gives "1234,56".
  static std::string FormatBetrag(int nCent);

  // The invoice as fixed-column plain text, lines ended by CR LF.
  std::string KlarText() const;

  // Order numbers. The check digit of a text: '0'..'9', or '?' when the text
  // holds a character other than '*', '-', digits and letters.
  static char Pruefziffer(std::string_view text);
  // Splits and checks an order number ("*" read as "-"). Eight fields: the
  // long practice prefix in out1..out3; six fields: the compact prefix in
  // out4. Both: patient number out5, plan kind out6, running plan number
  // out7, laboratory order number out8, check digit out9. Fields are assigned
  // one by one, the first that fails included; the check digit is not
  // recomputed. Numeric means digits only and not empty.
  static bool TestAuftragsnummer(std::string nummer, std::string& out1, std::string& out2,
                                 std::string& out3, std::string& out4, std::string& out5,
                                 std::string& out6, std::string& out7, std::string& out8,
                                 std::string& out9);
  // The order number of a laboratory order (patient number, running plan
  // number, laboratory order number): practice prefix (compact, with the
  // practice), patient number, plan kind, running plan number and laboratory
  // order number joined by "-", blanks removed, check digit last. The running
  // plan number "  0" means the orthodontic treatment block that belongs to
  // the laboratory order number. Empty text (and a trace line) when a record
  // is missing or the plan kind has no order number.
  static std::string GetAuftragsnummer(const std::string& patNr, const std::string& lfdPlan,
                                       const std::string& lfdNr);
  // The treatment-block number that belongs to a laboratory order number:
  // the first character dropped, the rest as an integer in "%3d".
  static std::string APELfdNr2LfdLBlock(std::string_view lfdNr);

  std::string m_FileName;  // file last read or written successfully
  std::string m_Version;
  std::string m_Laborsoftwarehersteller;
  std::string m_Laborsoftware;
  std::string m_Laborsoftwareversion;
  std::string m_Laborname;
  std::string m_LaborID;
  std::string m_Herstellungsort;  // "D-..." for a place in Germany
  int m_Abrechnungsbereich = ABRECHNUNGSBEREICH_KEINER;
  std::string m_Laborlieferdatum;  // YYYYMMDD
  std::string m_Laborrechnungsnummer;
  std::string m_Auftragsnummer;
  int m_Gesamtbetrag_netto = 0;
  int m_Mehrwertsteuer_gesamt = 0;
  int m_Gesamtbetrag_brutto = 0;
  std::array<CLabRechKZBVMWSTGruppe, MAX_MWST_GRUPPEN> m_MWSTGruppen;
  std::string m_ErrorText;  // first error found while reading

  // Reading state: open known elements, current group (-1 before the first)
  // and whether the "Rechnung" element was accepted.
  std::vector<STATE> m_States;
  int m_CurrentGruppe = -1;
  bool m_RechnungGesehen = false;

 protected:
  // A foreign laboratory (place not beginning with "D-") whose groups with
  // positions all have a rate below 1.
  bool IsAuslandOhneMwSt() const;

  // Short code ("BE") and display text ("BE - Berlin") of the billing region;
  // empty for none.
  std::string AbrechnungsbereichKuerzel() const;
  std::string AbrechnungsbereichText() const;
  // Index of a short code (exact match), or -1 when unknown.
  static int AbrechnungsbereichIndex(std::string_view kuerzel);

  // The practice prefix of a mandant's order numbers, from the practice's
  // association number (A), the digits of the mandant's billing number (B),
  // the postcode of the mandant's address (C) and the practice id (D).
  // Compact: last two of B, last two of C (and with bStrich last two of D and
  // "-"), blanks as "0"; long: A "-" B "-" (and with bStrich D "-"), blanks
  // removed. Empty text (and a trace line) when the mandant id is empty or a
  // record is missing. Reads on the read-only database.
  static std::string AuftragsnummerMandant(const std::string& mdId, bool bStrich, bool bKompakt);

  // STATE of an element's local name (exact, case-sensitive); 0 if unknown.
  static STATE Str2State(std::string_view name);
  // The elements read by startElement, each from its attributes.
  HRESULT StartRechnung(const SAXAttributes& attributes);
  HRESULT StartMwstGruppe(const SAXAttributes& attributes);
  HRESULT StartPosition(const SAXAttributes& attributes);
  // A required attribute (a number: as its integer); false, with the error
  // text, when it is missing.
  bool Muss(const SAXAttributes& attributes, const char* name, std::string& value);
  bool MussZahl(const SAXAttributes& attributes, const char* name, int& value);
  // Sets the error text and answers E_FAIL.
  HRESULT Fehler(std::string text);

  // Parses a file of the file store (a UTF-8 byte-order mark dropped).
  static HRESULT parseDBFile(SAXXMLReader& reader, const std::string& path);
  // Full path of the first file (not a folder) in a folder given with a
  // trailing backslash, or empty text.
  static std::string GetFirstDBFile(const std::string& folder);
  // Files one invoice received from a laboratory under its order folder
  // ("I"): stored unchanged, or with VAT added for a foreign laboratory when
  // nMwSt says so (0: never, 1: without asking, else ask once and keep the
  // reply in nMwSt). The file name goes to accepted or rejected (each entry
  // preceded by a line feed); unused is not touched.
  static bool DoImportFile(const std::string& fileName, const std::string& path,
                           std::string& accepted, std::string& rejected, std::string& unused,
                           int& nMwSt);
  // File-name masks ("<prefix>*.XML") of the invoices of this practice.
  static void GetAMDs(std::vector<std::string>& masks);
  static void AddAMD(std::vector<std::string>& masks, const std::string& mask, bool bKompakt);
};
