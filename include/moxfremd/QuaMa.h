// The practice's quality-management programs: the web-based program
// ("Kelto PLANORA", installed as "QM-Varda", with its web server and database
// services) or the older "QuaMaSoft" (client, or server with its own web
// server). Finding and opening them, their dashboard and ICD look-up, the
// staff export to the web-based program, and the dialogs of the
// quality-management lists. Texts are CP1252. Failures the user must see are
// shown as message boxes; the caller gets the result only.
#pragma once
#include <string>

#include "compat/Window.h"

extern "C" {

// Opens the web-based program (its services started first) or, without it,
// QuaMaSoft. False when neither is installed (nothing shown).
bool MoxStartQuaMa(compat::HWND owner);
// The web-based program sized to `rect`: its address + "/?resX=W&resY=H&x=L&y=T";
// a rectangle of zeros is MoxStartQuaMa. Services are not started for a
// sized start.
bool MoxStartQuaMaRect(compat::HWND owner, const compat::RECT* rect);
// The web-based program's dashboard (services started first); false when it
// is not installed.
bool MoxQuaMaDashboard(compat::HWND owner);
// The web-based program's ICD look-up for `code`; nothing without the program.
void MoxQMShowICD(const char* code);
// Writes the staff list to "<installation>qmvarda\exchange\empexch.csv";
// true when it was written.
bool MoxQMExportPersonal();
}

// The dialogs of the quality-management lists. Each returns the dialog's
// result: 1 (confirmed) or 2 (cancelled).
//
// The list selection: the list number (shown "%3d"), its folder, and the
// programs to open.
int MoxQuaMaWahl(int list);
// A new document of a list: title and kind are asked; on 1 the document is
// recorded for the staff member `persNr` and `dokId` is its id.
int MoxQMGetNewDocument(int list, const std::string& persNr, std::string& dokId);
// One recorded document, with a command to open it.
int MoxQMShowDocument(const std::string& dokId);
// The documents of a staff member (all with an empty number).
int MoxQMShowDocuments(const std::string& persNr);
