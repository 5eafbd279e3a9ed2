// The suite's folders on a workstation (Windows paths under drive C: of the
// workstation root). Every function returns a folder ending in a backslash;
// callers append file names.
#pragma once
#include <string>
#include <string_view>

std::string GetMoxDataPath();        // C:\Mox\Data\      shared data; held in the database
std::string GetMoxDataROPath();      // C:\Mox\DataRO\    read-only data (schemas, stylesheets)
std::string GetMoxTempPath();        // C:\Mox\Temp\      temporary files
std::string GetMoxHTMLPath();        // C:\Mox\HTML\      generated pages
std::string GetMoxDokuPath();        // C:\Mox\Doku\      documentation
std::string GetMoxLogPath();         // C:\Mox\Log\       trace files
std::string GetMoxLockPath();        // C:\Mox\Lock\      named locks
std::string GetMoxPPTDemosPath();    // C:\Mox\PPTDemos\  presentation demos
std::string GetMoxQuilonPath();      // C:\Mox\Quilon\    communication-platform client
std::string GetMoxKeltoConnectPath();  // C:\Mox\KeltoConnect\  cloud connector

// True when the path lies below the data path (compared without regard to
// case, slashes and backslashes alike): such files live in the database.
bool ContainsMoxDataPath(std::string_view path);
