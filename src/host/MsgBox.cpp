#include "host/MsgBox.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "host/HostServices.h"

using host::BoxAnswer;
using host::BoxButtons;
using host::BoxKind;

std::string MsgCaption::Text() const {
  // Any number, and an empty text, show the standard caption.
  if (m_text.empty()) return kMsgStdCaptionText;
  return m_text;
}

namespace {

BoxAnswer Show(BoxKind kind, BoxButtons buttons, const MsgCaption& caption, const std::string& text) {
  return host::Boxes()->Show(kind, buttons, caption.Text(), text);
}

int Question(BoxKind kind, BoxButtons buttons, const MsgCaption& caption, const std::string& text) {
  switch (Show(kind, buttons, caption, text)) {
    case BoxAnswer::Yes: return kMsgYes;
    case BoxAnswer::No: return kMsgNo;
    default: return kMsgCancel;
  }
}

}  // namespace

int HaltE(const MsgCaption& caption, const std::string& text, long) {
  Show(BoxKind::Error, BoxButtons::Ok, caption, text);
  return kMsgIdOk;
}
int HaltE(const MsgCaption& caption, const std::string& text, long, MsgOwnerWindow, long) { return HaltE(caption, text); }

int HaltI(const MsgCaption& caption, const std::string& text, long) {
  Show(BoxKind::Info, BoxButtons::Ok, caption, text);
  return kMsgIdOk;
}
int HaltI(const MsgCaption& caption, const std::string& text, long, MsgOwnerWindow, long) { return HaltI(caption, text); }

int Halt(const MsgCaption& caption, const std::string& text, long) {
  Show(BoxKind::Notice, BoxButtons::Ok, caption, text);
  return kMsgIdOk;
}
int Halt(const MsgCaption& caption, const std::string& text, long, MsgOwnerWindow, long) { return Halt(caption, text); }

int SollIch(const MsgCaption& caption, const std::string& text, long) {
  return Question(BoxKind::Question, BoxButtons::YesNo, caption, text);
}
int SollIch(const MsgCaption& caption, const std::string& text, long, MsgOwnerWindow, long) { return SollIch(caption, text); }

int SollIchAbbruch(const MsgCaption& caption, const std::string& text, long) {
  return Question(BoxKind::QuestionCancel, BoxButtons::YesNoCancel, caption, text);
}
int SollIchAbbruch(const MsgCaption& caption, const std::string& text, long, MsgOwnerWindow, long) {
  return SollIchAbbruch(caption, text);
}

void KeinHalt(const MsgCaption& caption, const std::string& text, long) {
  host::Boxes()->OpenWait(BoxKind::Wait, caption.Text(), text);
}
void KeinHalt(const MsgCaption& caption, const std::string& text, long, MsgOwnerWindow, long) { KeinHalt(caption, text); }
void KeinHaltI(const MsgCaption& caption, const std::string& text, long) {
  host::Boxes()->OpenWait(BoxKind::WaitInfo, caption.Text(), text);
}
void KeinHaltI(const MsgCaption& caption, const std::string& text, long, MsgOwnerWindow, long) { KeinHaltI(caption, text); }
void EndeKeinHalt() { host::Boxes()->CloseWait(); }

int MoxMsgBox(const MsgCaption& caption, const std::string& text, unsigned style) {
  BoxButtons buttons = BoxButtons::Ok;
  switch (style & 0xF) {
    case kMsgStyleOkCancel: buttons = BoxButtons::OkCancel; break;
    case kMsgStyleYesNoCancel: buttons = BoxButtons::YesNoCancel; break;
    case kMsgStyleYesNo: buttons = BoxButtons::YesNo; break;
    default: break;
  }
  switch (Show(BoxKind::MsgBox, buttons, caption, text)) {
    case BoxAnswer::Yes: return kMsgIdYes;
    case BoxAnswer::No: return kMsgIdNo;
    case BoxAnswer::Cancel: return kMsgIdCancel;
    default: return kMsgIdOk;
  }
}

int MoxParamBox(const MsgCaption& caption, const char* format, ...) {
  std::string text;
  if (format) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
      std::vector<char> buffer(static_cast<size_t>(n) + 1);
      std::vsnprintf(buffer.data(), buffer.size(), format, args);
      text.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(args);
  }
  Show(BoxKind::ParamBox, BoxButtons::Ok, caption, text);
  return kMsgIdOk;
}

void MoxOpenProgressBox(const MsgCaption& caption, const std::string& text) { host::Boxes()->OpenProgress(caption.Text(), text); }
void MoxSetProgressBoxText(const std::string& text) { host::Boxes()->SetProgressText(text); }
void MoxUpdateProgressBox2(long current, long total) { host::Boxes()->UpdateProgress(current, total); }
void MoxCloseProgressBox() { host::Boxes()->CloseProgress(); }
