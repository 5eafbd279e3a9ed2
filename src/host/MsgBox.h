// The host's message boxes. Modal boxes, questions, the non-modal waiting note
// and the progress box, all German and CP1252. Every box goes through the
// IMessageBoxes of the current host services (host/HostServices.h): recorded in
// tests, written to stderr by the CLI, swallowed by the null implementation.
//
// Call shape, as the suite's callers write it:
//   HaltE(6, text);                          // standard caption
//   HaltE("Achtung", text, 0);               // own caption, end marker 0
//   Halt(6, text, kMsgOwnerMarker, owner, 0);  // with an owner window
#pragma once
#include <string>

// The number that stands for the standard caption.
constexpr int kMsgStdCaption = 6;
// Marker that announces an owner window among the trailing arguments.
constexpr long kMsgOwnerMarker = 0x5A4D420E;
// The text the standard caption shows.
inline constexpr const char* kMsgStdCaptionText = "Mox";

// Answers of the questions.
constexpr int kMsgYes = 10;
constexpr int kMsgNo = 11;
constexpr int kMsgCancel = 2;

// Results of MoxMsgBox (the Win32 button ids) and its styles.
constexpr int kMsgIdOk = 1;
constexpr int kMsgIdCancel = 2;
constexpr int kMsgIdYes = 6;
constexpr int kMsgIdNo = 7;
constexpr unsigned kMsgStyleOk = 0x0;
constexpr unsigned kMsgStyleOkCancel = 0x1;
constexpr unsigned kMsgStyleYesNoCancel = 0x3;
constexpr unsigned kMsgStyleYesNo = 0x4;

// A box caption: a text, or a number (6) for the standard caption.
class MsgCaption {
 public:
  MsgCaption(int number) : m_number(number) {}                 // NOLINT: implicit by design
  MsgCaption(const char* text) : m_text(text ? text : "") {}   // NOLINT
  MsgCaption(std::string text) : m_text(std::move(text)) {}    // NOLINT
  // The caption shown: the standard caption for a number or an empty text.
  std::string Text() const;

 private:
  int m_number = 0;
  std::string m_text;
};

// Window handle of an owner; boxes of this library do not use it beyond the call.
using MsgOwnerWindow = const void*;

// Error, information and plain notice; modal, one OK button. Return kMsgIdOk.
int HaltE(const MsgCaption& caption, const std::string& text, long end = 0);
int HaltE(const MsgCaption& caption, const std::string& text, long marker, MsgOwnerWindow owner, long end = 0);
int HaltI(const MsgCaption& caption, const std::string& text, long end = 0);
int HaltI(const MsgCaption& caption, const std::string& text, long marker, MsgOwnerWindow owner, long end = 0);
int Halt(const MsgCaption& caption, const std::string& text, long end = 0);
int Halt(const MsgCaption& caption, const std::string& text, long marker, MsgOwnerWindow owner, long end = 0);

// Yes/no question: kMsgYes (10) or kMsgNo (11).
int SollIch(const MsgCaption& caption, const std::string& text, long end = 0);
int SollIch(const MsgCaption& caption, const std::string& text, long marker, MsgOwnerWindow owner, long end = 0);
// Yes/no/cancel question: kMsgYes (10), kMsgNo (11) or kMsgCancel.
int SollIchAbbruch(const MsgCaption& caption, const std::string& text, long end = 0);
int SollIchAbbruch(const MsgCaption& caption, const std::string& text, long marker, MsgOwnerWindow owner, long end = 0);

// Non-modal waiting note (notice or information look) until EndeKeinHalt.
// A second note replaces the first.
void KeinHalt(const MsgCaption& caption, const std::string& text, long end = 0);
void KeinHalt(const MsgCaption& caption, const std::string& text, long marker, MsgOwnerWindow owner, long end = 0);
void KeinHaltI(const MsgCaption& caption, const std::string& text, long end = 0);
void KeinHaltI(const MsgCaption& caption, const std::string& text, long marker, MsgOwnerWindow owner, long end = 0);
void EndeKeinHalt();

// Box with Win32-style buttons (kMsgStyle*); returns the button id pressed
// (kMsgIdOk, kMsgIdCancel, kMsgIdYes, kMsgIdNo).
int MoxMsgBox(const MsgCaption& caption, const std::string& text, unsigned style = kMsgStyleOk);
// Notice whose text is a printf format with its values (CP1252).
int MoxParamBox(const MsgCaption& caption, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The progress box: one at a time; opening a second replaces the first.
void MoxOpenProgressBox(const MsgCaption& caption, const std::string& text);
void MoxSetProgressBoxText(const std::string& text);
// Position `current` of `total` steps (total 0: unknown length).
void MoxUpdateProgressBox2(long current, long total);
void MoxCloseProgressBox();

// Whether this workstation may go online (argument 0: this workstation).
// The setting "OnlineAllowed" of the workstation (GetMoxMachineParameter);
// on unless it is "0".
bool IsOnlineAllowed(int workstation = 0);
