// CdiaFingerPrint: fingerprint enrolment (a user id) and identification
// (the id "-1"). The status line "STATUS" tells the user what to do; the
// image areas "IMAGE1" and "IMAGE2" show the finger being taken.
//
// The SDK's callbacks arrive on its own thread; they only queue what they
// got and post a message to the dialog's window, so every template, score
// and file is handled in the dialog's thread. One dialog runs at a time per
// process (the SDK's callbacks carry no context: ScanFingerPrints refuses a
// second); its state is cleared when it ends.
//
// Identification sends message 1824 to the parent window with the matched
// user id (a CP1252 text, valid during the call) as wParam and 0 as lParam.
#pragma once
#include <string>

#include "fingerprint/GrFinger.h"
#include "host/dialog/WPFMoxDialog.h"

class CdiaFingerPrint : public CWPFMoxDialog {
 public:
  static constexpr compat::UINT kMsgIdentified = 1824;
  static constexpr compat::UINT kMsgSensorEvent = compat::WM_USER + 0x181;
  static constexpr compat::UINT kMsgCapture = compat::WM_USER + 0x182;

  CdiaFingerPrint(std::string userId, compat::HWND parent);
  ~CdiaFingerPrint() override;

  bool OnInitDialog() override;
  // Writes both print files; false (dialog stays open) when the records are
  // incomplete or a file cannot be written (nothing half-written is left).
  bool OnSave() override;
  compat::LRESULT OnMessage(compat::UINT message, compat::WPARAM wParam, compat::LPARAM lParam) override;

  bool Identifying() const;
  const CWPFTextBox& Status() const { return m_status; }
  const CWPFImage& Image(int finger) const { return finger == 1 ? m_image1 : m_image2; }
  // Captures handled so far, and beeps given (the status line says why).
  int CapturesHandled() const { return m_captures; }
  int Beeps() const { return m_beeps; }
  bool RecordsComplete() const;

 private:
  void OnSensorEvent(const std::string& sensorId, int event);
  void OnCapture();
  void Enrol(unsigned width, unsigned height, const std::string& raw);
  void Identify(unsigned width, unsigned height, const std::string& raw);
  // Template of finger 1 or 2 from the capture; false (template emptied) unless of high quality.
  bool ExtractTemplate(int finger, unsigned width, unsigned height, const std::string& raw);
  void BuildRecords();
  void StopCapture();
  void SetStatus(const char* utf8);
  void Beep();
  void Shutdown();

  fingerprint::CGrFinger m_sdk;
  bool m_sdkUp = false;
  bool m_capturing = false;
  std::string m_sensorId;
  int m_captures = 0;
  int m_beeps = 0;
  CWPFTextBox m_status;
  CWPFImage m_image1;
  CWPFImage m_image2;
};
