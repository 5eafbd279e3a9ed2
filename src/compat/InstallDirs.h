// Where the library finds what ships with it: its data (demo practice,
// stylesheets, published standards) and its plug-ins and simulators.
//
// Both are found relative to the library's own file, so an installed tree
// (<prefix>/lib/libmoxfremd.so, <prefix>/lib/moxfremd/, <prefix>/share/moxfremd/)
// and the build tree (laid out the same way) work without any compiled-in
// source path, and a whole prefix can be moved or unpacked anywhere.
// MOXFREMD_DATA_DIR and MOXFREMD_PLUGIN_DIR override the two folders.
#pragma once
#include <filesystem>

namespace compat {

// The file of the loaded library (libmoxfremd.so), absolute; empty when the
// loader cannot tell.
std::filesystem::path LibraryFile();

// <libdir>/../share/moxfremd (as installed), or MOXFREMD_DATA_DIR.
std::filesystem::path DataDir();

// <libdir>/moxfremd, or MOXFREMD_PLUGIN_DIR.
std::filesystem::path PluginDir();

// A plug-in or simulator: the file named by the environment variable envVar
// when set, else fileName in PluginDir(). Empty when it does not exist.
std::filesystem::path FindPlugin(const char* envVar, const char* fileName);

}  // namespace compat
