// Where the platform client lives, and the relay's settings. The client is
// registered under SOFTWARE\Quilon AG\Quilon Client ("Path" = its folder,
// "Filename" = its program), first in the user's hive, then the machine's;
// without a registration the host's platform folder holds "Quilon.exe".
#pragma once
#include <chrono>
#include <string>

namespace host::quilon {

inline constexpr const char* kClientKey = "SOFTWARE\\Quilon AG\\Quilon Client";
inline constexpr const char* kClientProgram = "Quilon.exe";
// The relay's own settings (HKLM): "Timeout", seconds per command, 1..600;
// "ClientTimeout", seconds the connector waits for the client as a whole to
// come up after starting it or to end after "-quit", 1..600. Each is read as
// REG_DWORD or as decimal text in a REG_SZ; a missing, mistyped or
// out-of-range value gives the default.
inline constexpr const char* kRelayKey = "Software\\Kelto\\Mox\\Quilon";
inline constexpr std::chrono::seconds kDefaultTimeout{30};
inline constexpr std::chrono::seconds kDefaultClientTimeout{60};

// The client program (a Windows path), or empty when it is not installed.
std::string ClientPath();
// "Path" + "Filename" of the registration whether or not the program is
// there; empty when the client is not registered.
std::string RegisteredClientPath();
// Where the client is looked for without a registration.
std::string DefaultClientPath();
// The client's folder with a trailing backslash: the folder of ClientPath()
// when it names one, else the host's platform folder. The running client
// writes its channel file ("port") here and watches for "shutdown".
std::string ClientFolder();
std::chrono::milliseconds RelayTimeout();
std::chrono::milliseconds ClientTimeout();

}  // namespace host::quilon
