// VDDS iDENT: one method of the VDDS iDENT web service (SOAP 1.1 over HTTP or
// HTTPS), its enciphered answer handed back as text. Service URL, namespace,
// user, digest input and time-out are settings (see
// src/imaging/ident/IdentSettings.h). Texts are CP1252; std::string stands in
// for the host's string class.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "compat/Window.h"

// Calls `method` with the parameter pairs that follow `result` as
// name/value strings; the list ends at the first null name or null value
// (so `nullptr` right after `result` sends only user and password).
// While the call runs the busy notice shows `busyText`; any failure ends in
// one message box owned by `window`. True only when the result text was
// delivered; on failure `result` keeps its old value.
bool CallVDDSiDENTMethod(compat::HWND window, const std::string& busyText, const std::string& method,
                         std::string& result, const char* name1, ...);

// The same with the pairs as a list (for callers that build them at run time).
bool CallVDDSiDENTMethodList(compat::HWND window, const std::string& busyText, const std::string& method,
                             std::string& result, const std::vector<std::pair<std::string, std::string>>& params);
