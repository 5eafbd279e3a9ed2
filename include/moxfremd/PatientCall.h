// Patient call on waiting-room players: the configuration dialog of a scope's
// player list and the call dialog. Texts are CP1252. Both return true when
// the dialog ended with result 1 (list saved / patient called).
#pragma once
#include "compat/Window.h"

extern "C" {

// Opens the configuration dialog of the players of `scope` modally.
bool MoxShowMeditecPlayerConfig(const char* scope, compat::HWND parent);

// Opens the call dialog modally. With a patient number the text starts as the
// patient's name (else "Patient" + number) + " bitte zur Behandlung kommen: "
// + place; without one it starts empty.
bool MoxRufePatientMeditecPlayer(const char* scope, const char* patientNumber, const char* place,
                                 compat::HWND parent);
}
