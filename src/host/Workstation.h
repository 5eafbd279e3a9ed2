// This workstation: its name, the terminal server it runs on, and its own
// settings. The settings live in the INI file "C:\Mox\Workstation.ini" of the
// workstation root, section [Workstation], one key per setting: the file is the
// workstation's own (not shared through the database) and readable by people.
// Settings read here: "Name", "TerminalServer", "OnlineAllowed", "TraceLevel",
// "TraceMaxSizeKB", "TraceGenerations" (host/Trace.h), "CrypticKey",
// "DbWriterWaitMs", "DbConnectTimeoutS", "DbStatementTimeoutMs", "DbKeepaliveS"
// (host/records/KtDatabase.h), "Workstation", "WorkstationRoot" (host/records/Workstations.h).
#pragma once
#include <cstdint>
#include <string>

#include "support/Result.h"

inline constexpr const char* kWorkstationIni = "C:\\Mox\\Workstation.ini";

// The workstation setting `name`, else `defaultValue` (CP1252).
std::string GetMoxMachineParameter(const std::string& name, const std::string& defaultValue = "");
// The workstation setting `name` as a whole number from `min` to `max`;
// `defaultValue` when it is missing or anything else ("12x", "", out of
// range), so a mistyped setting never stops the caller.
std::int64_t GetMoxMachineNumber(const std::string& name, std::int64_t defaultValue, std::int64_t min,
                                 std::int64_t max);
// A numeric workstation setting as its reader takes it: declared once beside
// the reader, so the reader and `moxfremd doctor` agree on name and range.
struct MoxMachineNumber {
  const char* name;
  std::int64_t defaultValue;
  std::int64_t min;
  std::int64_t max;
};
std::int64_t GetMoxMachineNumber(const MoxMachineNumber& setting);
// What is wrong with the setting as written ("TraceGenerations=abc is not a
// whole number from 0 to 99, 5 is used"); empty when it is missing or right.
std::string MoxMachineNumberProblem(const MoxMachineNumber& setting);
support::Status SetMoxMachineParameter(const std::string& name, const std::string& value);

// The workstation's name: the setting "Name", else the machine's host name in
// capitals (as Windows reports computer names), else "MOX".
std::string GetWorkstation();
// The name of the terminal server the suite runs on: the setting
// "TerminalServer", else the workstation's own name (not a terminal session).
std::string GetTerminalServer();
