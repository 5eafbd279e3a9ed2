// The host's treatment-entry window as this library sees it: the host
// program registers its window (a message window of its own thread) with the
// patient it shows, and clears it when the window closes or changes
// patient. Message kMsgBehKommentar carries a comment line for the window:
// lParam points to a NUL-terminated CP1252 text valid during the call
// (SendMessage).
#pragma once
#include <optional>
#include <string>

#include "compat/Window.h"

inline constexpr compat::UINT kMsgBehKommentar = 1099;

struct TreatmentWindow {
  compat::HWND hwnd = nullptr;
  std::string patNr;  // trimmed
};

void SetTreatmentWindow(compat::HWND hwnd, const std::string& patNr);
void ClearTreatmentWindow();
// The registered window while it exists; none otherwise.
std::optional<TreatmentWindow> GetTreatmentWindow();
