// The practice's card payment terminal through the terminal library "MKL":
// the newer interface "MKL32.dll" when it is present and usable, else the
// older "MKL.DLL" with its protocol objects (Thales, ZVT, TCASH). Both are
// loaded on first use. Paying, cancelling and closing return a German message
// (empty on success); loading with error reporting, card reading and the
// configuration dialog show their boxes themselves. One suite instance per
// machine drives the terminal at a time (resource lock "MKL"). Texts are CP1252.
#pragma once
#include <memory>
#include <string>

#include "compat/Window.h"

namespace compat {
class CLoadedLibrary;
}

class CMoxMKL {
 public:
  CMoxMKL();
  ~CMoxMKL();
  // Copies share the loaded libraries; the last copy frees them.
  CMoxMKL(const CMoxMKL&);
  CMoxMKL& operator=(const CMoxMKL&);

  // A library is loaded; with `needProtocol` also the protocol is 3, 4, 5 or 6.
  bool HasMKL(bool needProtocol = false);
  // A library is loaded and a terminal protocol that can pay is set up.
  bool HasTerminal();
  // A library is loaded and account splitting ("wstecks") is on.
  bool KontoSplitting();

  // Reads a girocard's bank code, account number and numeric country code.
  // False (after its box) when the reader is in use, no library can be
  // loaded or the card cannot be read.
  bool ReadCard(std::string& blz, std::string& kontoNr, std::string& land);
  // Reads a card and builds its German IBAN (22 characters). False after a
  // box for bad account data or a country other than Germany.
  bool ReadCard(std::string& iban);

  // Pays `betrag` cents. Returns the message ("" on success); receipt number
  // ("%04d") and status (the library's result) are set.
  std::string Pay(compat::HWND owner, long betrag, long zusatz, std::string& belegNr, int& status);
  // Cancels the payment with the receipt number.
  std::string Storno(compat::HWND owner, long betrag, const std::string& belegNr);
  // End-of-day closing of the terminal.
  std::string Kassenschnitt(compat::HWND owner);
  // The library's configuration and test dialog.
  void ConfigDialog();

  // Terminal kind of the newer interface from (protocol, variant) and back.
  static int Rc2Typ(int protocol, int variant);
  static void Typ2Rc(int kind, int& protocol, int& variant);
  // The German IBAN of bank code and account number (check digits by ISO
  // 13616 in 64-bit steps). Empty when the bank code is not 8 digits or the
  // account number not 1 to 10 digits.
  static std::string BuildIban(const std::string& countryCode, const std::string& blz, const std::string& kontoNr);
  // The outer ReadCard's rules on card data read: the German IBAN, or false
  // after its box (bad account data, a country other than Germany).
  static bool CardIban(const std::string& blz, const std::string& kontoNr, const std::string& land, std::string& iban);

  // The workstation settings as read (for the caller's configuration mask).
  struct Settings {
    int protocol = 0;       // "wstectp": 3 Thales; 5, 6 ZVT; 4 and others TCASH; 0 none
    int variant = 0;        // "wstecpt"
    std::string kennwort;   // "wsteckw"
    bool splitting = false; // "wstecks"
    bool flagMB = false;    // "wstecmb"
    int timeout3 = 0;       // "wstect3"
    int timeout4 = 0;       // "wstect4"
    int value2b = 0;        // "wstec2b"
    int value2s = 0;        // "wstec2s"
    std::string text3a;     // "wstec3a"
    int value3p = 0;        // "wstec3p"
  };
  const Settings& GetSettings() const { return m_settings; }

 private:
  struct Entries;
  bool OpenMKLDLL(bool reportErrors);
  bool LoadNewInterface();
  bool LoadOldInterface();
  bool ConfigureNewInterface(bool reportErrors);
  void ReadSettings();
  bool IsLoaded() const;
  bool ReadCardLocked(std::string& blz, std::string& kontoNr, std::string& land);
  std::string RunNew(int operation, long betrag, long beleg, long zusatz, std::string* belegNr, int* status);
  std::string RunOld(int operation, long betrag, long beleg, long zusatz, std::string* belegNr, int* status);
  std::string Run(compat::HWND owner, int operation, long betrag, long beleg, long zusatz, std::string* belegNr,
                  int* status);
  std::string RunLocked(compat::HWND owner, int operation, long betrag, long beleg, long zusatz, std::string* belegNr,
                        int* status);

  std::shared_ptr<compat::CLoadedLibrary> m_hMKL32;  // null: not tried yet or failed (see m_tried)
  std::shared_ptr<compat::CLoadedLibrary> m_hMKL;
  std::shared_ptr<Entries> m_entries;
  bool m_tried = false;
  bool m_bOldInterface = false;
  Settings m_settings;
  std::string m_message;  // the newer interface's message buffer (1025 characters)
};
