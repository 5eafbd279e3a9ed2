// Fingerprint sign-in: enrolment of a user's two fingers and identification
// of a scanned finger, on the fingerprint SDK ("GrFinger.dll"). Texts are CP1252.
#pragma once
#include "compat/Window.h"

extern "C" {

// True when the fingerprint SDK can be loaded.
bool IsFingerPrintInstalled();

// With the user id "-1": identification; the dialog sends message 1824 to
// `parent` (wParam: the matched user id, lParam 0) and runs until it is
// closed; true when it ran. With any other id (three letters, digits or
// blanks): enrolment of that user; true when both prints were stored.
// False for another id, or while a fingerprint dialog runs already.
bool ScanFingerPrints(compat::HWND parent, const char* userId);
}
