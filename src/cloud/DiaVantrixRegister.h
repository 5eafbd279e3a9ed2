// CDiaVantrixRegister: registration of the practice for the update service.
// Opening starts the connect manager and waits for the update plug-in; when
// either fails the dialog shows the connector's error and ends with 3.
// Saving checks consent, the automatic updates and the customer number, then
// registers, configures and reports the software; success stores the
// customer number (system record and dbKundenNr) and the customer id and
// ends with 1. Any failure keeps the dialog open.
#pragma once
#include <string>

#include "host/dialog/WPFMoxDialog.h"
#include "moxfremd/KeltoConnect.h"

class CDiaVantrixRegister : public CWPFMoxDialog {
 public:
  static constexpr compat::INT_PTR kRegistered = 1;
  static constexpr compat::INT_PTR kUnreachable = 3;

  explicit CDiaVantrixRegister(compat::HWND parent = nullptr);

  bool OnInitDialog() override;
  bool OnSave() override;
  void OnControlChanged(CWPFControl& control) override;

  // The connector the dialog works with (tests shorten its waits).
  CKeltoConnect& Connector() { return m_connect; }

 private:
  void ShowDocument(const char* file);
  bool StoreCustomerNumber(const std::string& number);

  CKeltoConnect m_connect;
  CWPFTextBox m_sapId;
  CWPFCheckBox m_auto;
  CWPFCheckBox m_consent;
};
