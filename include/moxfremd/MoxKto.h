// Checks of German bank data: bank code (BLZ) and account number, the bank's
// name and BIC, the IBAN computed from both, and IBAN and BIC. Uses the
// bank-data library "SEVDTA20.DLL", loaded on first use; without it only the
// format checks of BIC and IBAN remain and the other checks answer -1, which
// the test operations take as passed. Questions use SollIch with the
// standard caption. Texts are CP1252.
#pragma once
#include <memory>
#include <string>

#include "host/dialog/WPFControls.h"

// The dialog framework's text box for bank data.
class CWPFKtLTextBox : public CWPFTextBox {
 public:
  void SetFocus();
  bool HasFocus() const;
};

// The classic edit control for bank data.
class CKtLEditX {
 public:
  CKtLEditX() = default;
  CKtLEditX(const CKtLEditX&) = delete;
  CKtLEditX& operator=(const CKtLEditX&) = delete;
  void SetWindowText(std::string text) { m_text = std::move(text); }
  void GetWindowText(std::string& text) const { text = m_text; }
  const std::string& GetWindowText() const { return m_text; }
  void SetFocus();
  bool HasFocus() const;

 private:
  std::string m_text;
};

class CMoxKto {
 public:
  CMoxKto();
  ~CMoxKto();
  // Copies share the loaded library; the last copy releases it.
  CMoxKto(const CMoxKto&);
  CMoxKto& operator=(const CMoxKto&);

  // 8 or 11 characters, the first six letters.
  bool IsBicOK(const std::string& bic);
  // With the library its IBAN check; without, 4 to 34 characters, two
  // letters, then two digits.
  bool IsIbanOK(const std::string& iban);
  // The bank's name, or "" (also without the library).
  std::string GetInstitut(const std::string& blz);
  // The BIC that belongs to the IBAN, or "".
  std::string GetBic(const std::string& iban);

  // Bank code entered: fills name and (when known) BIC.
  void OnChangeBLZ(CWPFKtLTextBox& blz, CWPFKtLTextBox& name, CWPFKtLTextBox& bic);
  void OnChangeBLZ(CKtLEditX& blz, CKtLEditX& name, CKtLEditX& bic);
  // Bank code or account number entered: computes the IBAN into `iban`.
  void OnChangeKontoNr(CWPFKtLTextBox& blz, CWPFKtLTextBox& kontoNr, CWPFKtLTextBox& iban);
  void OnChangeKontoNr(CKtLEditX& blz, CKtLEditX& kontoNr, CKtLEditX& iban);
  // Before saving: bank code and account number; false keeps the input open
  // (focus on the box to correct). `other` is not read.
  bool TestBankData(CWPFKtLTextBox& blz, CWPFKtLTextBox& other, CWPFKtLTextBox& kontoNr);
  bool TestBankData(CKtLEditX& blz, CKtLEditX& other, CKtLEditX& kontoNr);
  // Before saving: BIC and IBAN.
  bool TestBicAndIban(CWPFKtLTextBox& bic, CWPFKtLTextBox& iban);
  bool TestBicAndIban(CKtLEditX& bic, CKtLEditX& iban);

 protected:
  // Result code of the bank code (name and BIC set when found); -1 without the library.
  int IsBlzOK(const std::string& blz, std::string& name, std::string& bic);
  // Result code of bank code and account number; -1 without the library.
  int IsKontoNrOK(const std::string& blz, const std::string& kontoNr);
  // The library's IBAN of bank code and account number with its result
  // code; -1 without the library or for a blank input.
  int CalcIBAN(const std::string& blz, const std::string& kontoNr, std::string& iban);

 private:
  struct Library;
  template <typename Box>
  friend struct KtoDialogChecks;
  bool OpenSEVDTADLL();
  int CheckIbanWithBic(const std::string& iban, const std::string& bic);
  bool HasIbanWithBicCheck();

  std::shared_ptr<Library> m_library;  // null until loading was tried
};
