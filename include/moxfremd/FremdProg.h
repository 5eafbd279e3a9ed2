// Program registry and process start: the exported functions the suite calls
// to locate an installed outside program and to start one. Texts are CP1252;
// std::string& stands in for the host's string class.
#pragma once
#include <string>

extern "C" {

// Reads row `index` (0..18) of the program location table. True when the value
// exists: `path` becomes the value followed by the row's suffix. Otherwise
// false and `path` is left unchanged. Indexes outside the table give false.
bool GetFremdProgPath(int index, std::string& path);

// Starts the command line as a new process; with `wait` blocks until it has
// ended. 1 when the process was created, 0 otherwise.
int StartProgEx(const char* commandLine, bool wait);

// StartProgEx(commandLine, true).
int StartProg(const char* commandLine);
}
