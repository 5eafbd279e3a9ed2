// CdiaQuaMaWahl: the selection dialog of a quality-management list, and the
// static members that find and open the quality-management programs (the
// exports of moxfremd/QuaMa.h call them).
#pragma once
#include <string>
#include <vector>

#include "compat/Window.h"
#include "host/dialog/WPFMoxDialog.h"

class CdiaQuaMaWahl : public CWPFMoxDialog {
 public:
  // `list`: the list number as the dialog shows it ("%3d").
  CdiaQuaMaWahl(std::string list, compat::HWND parent = nullptr);

  // The web-based program (address not empty): with a rectangle of zeros its
  // services are woken and the address opened; otherwise the address with
  // "/?resX=..&resY=..&x=..&y=.." is opened. Without it QuaMaSoft: its
  // services (NT only), a "QuaMaSoft.lnk" on a desktop, the server's or the
  // client's "Start" value. False only when neither program is installed.
  static bool StartQuaMa(compat::HWND owner, const compat::RECT& rect);
  // Wakes the services and opens the dashboard; false without the program.
  static bool QuaMaDashboard(compat::HWND owner);
  // Opens the ICD look-up for `code` (percent-encoded as a query value).
  static void ShowICD(const std::string& code);
  // The staff export file; false (after its message) when it was not written.
  static bool ExportPersonal();

  // "http://" + server name + ":" + port from the registry; empty when either
  // is missing. A "{portfile:...}" in the port is resolved
  // (host/ServiceUrl.h); when it cannot be, the address is empty.
  static std::string GetQMVardaURL();
  // The installation folder with a trailing backslash; empty when unknown.
  static std::string GetQMVardaInstallPath();
  // Wakes "QMVTomcat" and "QMVPostgreSQL" when the web server is installed
  // on this computer.
  static void StartQMVardaServices();
  // The data folder of a list: data path + "qm\" (+ "MDR Labor\" for the
  // lists 46, 36, 228 and 128).
  static std::string GetQMPath(const std::string& list);
  // The address the document functions open: the web-based program's, else
  // the arguments of the first QuaMaSoft shortcut on a desktop, else empty.
  static std::string GetQuaMaURL();

  bool OnInitDialog() override;

 private:
  std::string m_list;
  CWPFTextBox m_listText;
  CWPFTextBox m_folderText;
  CWPFTextBox m_urlText;
};

namespace qm {

// Wakes each service of `names` that is paused (continue) or stopped
// (start), with a busy notice; waits the workstation's "QMServiceWaitMs"
// (default 5000 ms) when one was woken. Services that cannot be opened are
// left alone. Returns how many were woken.
int WakeServices(const std::vector<std::string>& names, const std::string& caption, const std::string& text);
// Whether the web server of `host` ("name" or "name:port") answers a HEAD
// request for "/" within the time-out.
bool HostAnswers(const std::string& host);
// The first of the shortcut names found on the user's or the common desktop
// (names in order, each on both desktops); its full path or empty.
std::string FindDesktopShortcut(const std::vector<std::string>& names);
// Shell "open" of `target`; false when nothing could be opened.
bool Open(const std::string& target, const std::string& parameters = {}, const std::string& directory = {});

}  // namespace qm
