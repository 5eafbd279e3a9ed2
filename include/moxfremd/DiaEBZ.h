// The dialogs of the EBZ exchange of one plan (markup "moxfremd/DiaEBZChoice",
// "moxfremd/DiaEBZSend", "moxfremd/DiaEBZDisplayAntw", "moxfremd/DiaEBZIkAbfrage",
// "moxfremd/DiaEBZSelectSignatur", "moxfremd/DiaWechselOption"). The caller
// sets the public members, runs DoModal and reads the results; the dialogs
// take and release the plan's edit lock (CEplanAntrag::SetEBZLock) as the
// comments say. Texts are CP1252.
//
// Choice dialog options (radio buttons EBZ_K1..EBZ_K9, group "EBZ"): the
// dialog returns only the number; what each does is the plan module's
// business. Options 1 to 8 start an EBZ action and lock the plan; option 9
// ("ohne EBZ weiter") takes no lock. Option 1 is the send option. Options
// 5, 6 and 7 are the orthodontic ones, 3 the notification, 8 the UPT
// extension.
//
// Signer list SIGBEH (both the choice and the signer dialog): one row per
// dentist that can sign (CEplanAntrag::DoGetSigPid; columns "Behandler",
// "ZA-Nr") and a last row for the practice card (SMC-B). A dentist
// row gives signer type 1 with that dentist's person id, the last row type 2
// with an empty id. With exactly one dentist the list is hidden and that
// dentist signs.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "compat/Window.h"
#include "host/dialog/WPFControls.h"
#include "host/dialog/WPFMoxDialog.h"
#include "moxfremd/EplanAntrag.h"

// Change indicator of an application (status-line field 15).
enum EnEBZWechsel {
  EBZ_WECHSEL_KEIN = 0,             // no change
  EBZ_WECHSEL_ZA_UEBERNAHME = 1,    // change of dentist, plan taken over
  EBZ_WECHSEL_ZA_NEUPLANUNG = 2,    // change of dentist, new planning
  EBZ_WECHSEL_KASSE = 3,            // change of insurer during treatment
  EBZ_WECHSEL_KASSE_ZA_UEBERNAHME = 4,
  EBZ_WECHSEL_KASSE_ZA_NEUPLANUNG = 5,
  EBZ_WECHSEL_KASSE_NACH_ZA = 6,    // change of insurer after a change of dentist
};

// Plan type of the change dialog: 0 orthodontics, 1 dentures, 2..4 periodontal kinds.
enum EnEBZPlanTypWechsel {
  EBZ_PLANTYP_KFO = 0,
  EBZ_PLANTYP_ZE = 1,
  EBZ_PLANTYP_PAR = 2,
  EBZ_PLANTYP_PMB = 3,
  EBZ_PLANTYP_UPT = 4,
};

// One row of the choice dialog's history list, built from a status line.
struct EBZHistoryRow {
  size_t line = 0;        // index into the dialog's status lines
  std::string datum;      // the line's date, for received documents the document date
  std::string typ;        // "Erstantrag", "UPT Verl.", "Mitteilung", "Antwort", "Fehler", "unbekannt"
  std::string ergebnis;   // answers: "genehmigt", "fehlende Versicherung", "abgelehnt"
  std::string farbe;      // of the result: "gruen" approved, "rot" otherwise, empty without result
  std::string wk;         // change indicator (column "WK")
  std::string marke;      // "Stoerung16" (went by post), "EBZIgnore16" (marked invalid), else empty
  std::string datei;      // the stored file of the row
};

// The rows of the history list: the lines sorted stably by application
// number (byte-wise, ascending). Answer results come from the stored answer,
// else from the line's answer indicator.
std::vector<EBZHistoryRow> BuildEBZHistoryRows(const std::vector<CEBZStatusline>& lines);

// The treatment comment written after a document went out, by document code
// (application number positions 13..14) and kind of the history line.
std::string EBZSentComment(const std::string& dokArt, const std::string& art);

// Permission of the program function "EBZ Planantrag" (CZProgPool): level 1
// may start EBZ actions (options 1 to 8) and work on history entries; a user
// without it may only continue without EBZ (option 9) and look at documents.
inline constexpr long kProgEBZPlanantrag = 710;
bool HasEBZPermission();

class CDiaEBZChoice : public CWPFMoxDialog {
 public:
  explicit CDiaEBZChoice(compat::HWND parent = nullptr);
  ~CDiaEBZChoice() override;

  // ---- results ----
  int m_nOption = 0;          // 0 none, 1..9
  int m_nSignerType = 1;      // 1 dentist's card (eHBA), 2 practice card (SMC-B)
  std::string m_sSignerId;    // person id of the signing dentist; empty for the practice card
  // ---- set by the caller ----
  std::string m_sPatNr, m_sPlanNr;
  std::string m_sPlanArt = "ZER";  // "ZER", "KFO", "KBR", "KGL", "PAR", "PMB", "UPT"
  std::string m_sLebId;            // treating dentist
  std::array<bool, 10> m_bOptionHidden{};    // [1..9]: hide the option
  std::array<bool, 10> m_bOptionDisabled{};  // [1..9]: disable the option
  bool m_bSendPossible = true;     // false: the send and sign options (1, 2) are disabled
  bool m_bWechsel = false;         // change mode: option 1 reads "Kassen- / ZA-Wechsel versenden"
  std::vector<CEBZStatusline> m_Status;  // the plan's history (read by the dialog)

  // An answer row opened by double click hands its answer here.
  bool m_bAntwortGelesen = false;
  CEBZAntwort m_Antwort;

  std::string HelpName() const { return "diaebzchoice" + m_sPlanArt + "."; }
  static bool IsKnownPlanArt(const std::string& art);

  bool OnInitDialog() override;
  bool OnSave() override;
  void OnDelete() override;
  void OnCTRL_G() override;
  void OnCTRL_R() override;
  void OnCTRL_U() override;

  // History commands of the context menu and the list (also named handlers
  // "Senden", "KomplettSenden", "Stoerfall", "EBZIgnore", "DoppelKlick").
  void Senden();
  void KomplettSenden();
  void Stoerfall();
  void EBZIgnore();
  void DoppelKlick();

  const std::vector<EBZHistoryRow>& Rows() const { return m_rows; }
  const std::string& Focus() const { return m_focus; }
  CWPFRadioButton& Option(int n) { return m_options[static_cast<size_t>(n)]; }
  CWPFMatrixBase& Signers() { return m_signers; }
  CWPFMatrixBase& History() { return m_history; }
  CWPFImage& LockMark() { return m_lock; }
  // The label of option 1 in change mode; empty: the resource's own.
  const std::string& SendLabel() const { return m_sendLabel; }

  // The tool tip of the context-menu entries Stoerfall and EBZIgnore.
  static std::string StoerfallTip();

 private:
  // Visibility and enabling of the options: plan kind, the caller's flags,
  // whether the plan may be sent, the permission.
  void ApplyOptions();
  void OnControlChanged(CWPFControl& control) override;
  void ShowEBZHist();
  void CheckEBZLock();
  // The selected history row's status line, or null.
  CEBZStatusline* SelectedLine();
  // Locks the plan for a history command; false (with the message) when it is locked.
  bool LockForCommand();
  void Unlock();
  void Sent(CEBZStatusline& line);
  void Refresh();

  std::array<CWPFRadioButton, 10> m_options;  // [1..9]
  CWPFCheckBox m_icdSignatur;
  CWPFMatrixBase m_signers;
  CWPFMatrixBase m_history;
  CWPFImage m_lock;
  std::vector<EBZHistoryRow> m_rows;
  std::vector<std::pair<std::string, std::string>> m_sigPids;  // (person id, dentist number) per signer row
  std::string m_focus;
  std::string m_sendLabel;
  std::string m_pat, m_plan;  // the plan's key as stored
  bool m_permitted = false;
};

class CDiaEBZSend : public CWPFMoxDialog {
 public:
  explicit CDiaEBZSend(compat::HWND parent = nullptr);
  // Unlocks the plan once more: a dialog ended by its driver leaves no lock either.
  ~CDiaEBZSend() override;

  std::string m_sFile;    // the stored application (EEBZ0_<number>.xml)
  std::string m_sPatNr, m_sPlanNr;
  std::string m_sArt;     // document kind ("ZER", ..., "MIT" for a notification)
  bool m_bHideSign = false;
  bool m_bHideLater = false;

  std::string HelpName() const { return "diaebzsend" + m_sArt + "."; }

  bool OnInitDialog() override;
  bool OnSave() override;  // confirm: unlock, result 1
  void OnExit() override;  // cancel: unlock, result 2
  void OnZoom() override;
  void SignAndSend();      // BTN_SIGNSEND
  void SignOnly();         // BTN_SIGN
  void SignLater();        // BTN_SIGNLATER

 private:
  void Unlock();
  bool PrepareRecord(CEplanAntrag& rec);
  std::string StoredFile() const;
};

class CDiaEBZDisplayAntw : public CWPFMoxDialog {
 public:
  CDiaEBZDisplayAntw(const std::string& answerFile, compat::HWND parent = nullptr);

  bool OnInitDialog() override;

  // The text fields by control name, in the order of the display
  // (FESTGRID is the table of findings, SUCESS and ERROR the marks).
  static const std::array<const char*, 12>& FieldNames();
  const CWPFTextBox* Field(const std::string& name) const;
  const CWPFImage& SuccessMark() const { return m_success; }
  const CWPFImage& ErrorMark() const { return m_error; }
  const CWPFMatrixBase& Findings() const { return m_festGrid; }
  bool Read() const { return m_read; }
  const CEBZAntwort& Antwort() const { return m_antwort; }

 private:
  void KillZeEntrys();
  void KillKfoEntrys();

  std::string m_file;
  bool m_read = false;
  CEBZAntwort m_antwort;
  std::array<CWPFTextBox, 12> m_fields;  // FieldNames() order
  CWPFMatrixBase m_festGrid;
  CWPFImage m_success;
  CWPFImage m_error;
};

class CDiaEBZIkAbfrage : public CWPFMoxDialog {
 public:
  explicit CDiaEBZIkAbfrage(compat::HWND parent = nullptr);

  bool OnInitDialog() override;
  bool OnSave() override;

  // After confirmation: the ticked insurers.
  std::vector<versandliste> m_Selected;
  CWPFMatrixBase& List() { return m_list; }

 private:
  std::vector<versandliste> m_all;
  CWPFMatrixBase m_list;  // IKLISTE: tick ("False"/"True"), code, name, text
};

class CDiaEBZSelectSignatur : public CWPFMoxDialog {
 public:
  CDiaEBZSelectSignatur(std::string preselectedDentist, compat::HWND parent = nullptr);

  bool OnInitDialog() override;
  bool OnSave() override;

  int m_nSignerType = 1;
  std::string m_sSignerId;
  CWPFMatrixBase& Signers() { return m_signers; }
  const std::string& Focus() const { return m_focus; }

 private:
  std::string m_lebId;
  std::vector<std::pair<std::string, std::string>> m_sigPids;
  CWPFMatrixBase m_signers;
  std::string m_focus;
};

class CDiaWechselOption : public CWPFMoxDialog {
 public:
  // nachZAWechsel: the plan went out before with a change of dentist and takeover.
  CDiaWechselOption(EnEBZPlanTypWechsel planType, bool nachZAWechsel = false, compat::HWND parent = nullptr);

  void PreSelect(EnEBZWechsel option);
  void SetWechselOptionenNichtVerfuegbar(const std::vector<EnEBZWechsel>& options);
  EnEBZWechsel GetWechselOption() const { return m_result; }

  bool OnInitDialog() override;
  bool OnSave() override;

  std::string HelpName() const;
  CWPFRadioButton& Option(int n) { return m_options[static_cast<size_t>(n)]; }
  // The tool tip of option n (UTF-8, as the resource holds it).
  static const char* OptionTip(int n);
  // The label of option 3 where it is replaced: a periodontal plan after a
  // change of dentist with takeover; empty: the resource's own.
  const std::string& Label3() const { return m_label3; }

  // True when the insurance valid at date2 has another institution code
  // than the one valid at date1 (codes from the electronic card's master data
  // when there are any); `ik` gets the code at date2. False when either date
  // has no insurance.
  static bool HatKassenWechsel(const std::string& patNr, const std::string& date1, const std::string& date2,
                               std::string& ik);
  // The change indicator of the plan's last transmitted application or
  // notification (as CEplanAntrag::GetLastSendAntrag finds it); 0 when none
  // or when it holds no indicator.
  static EnEBZWechsel GetLastKW(const std::string& patNr, const std::string& planNr);
  // The patient's insurance valid at the date (else the most recent one);
  // false when the patient has none.
  static bool GetActVStatus(const std::string& patNr, const std::string& date, CZVDesc& vdesc);

 private:
  EnEBZPlanTypWechsel m_planType;
  bool m_nachZAWechsel;
  int m_preselect = 0;
  std::vector<EnEBZWechsel> m_unavailable;
  EnEBZWechsel m_result = EBZ_WECHSEL_KEIN;
  std::string m_label3;
  std::array<CWPFRadioButton, 7> m_options;  // Option_0..Option_6, group "WK"; 5 for orthodontic plans only
};
