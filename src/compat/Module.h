// The library's own modules: the pieces of libmoxfremd that link a heavy
// outside library (the PostgreSQL client, the HTTP client, XSLT, ...) are
// shared objects of their own, lib<name>.so in ModuleDir(), loaded by name on
// the first call that needs them, the way the suite loads its modules. A
// command that never needs one never pays for loading it and the libraries
// it pulls in.
//
// A module exports one C function, `entry`, that hands out its table of
// functions. It is loaded once and kept for the life of the process (its
// outside library may keep global state that an unload would break).
#pragma once
#include <filesystem>
#include <string>

#include "support/Result.h"

namespace compat {

struct ModuleInfo {
  const char* name;     // "moxpostgres": the file libmoxpostgres.so
  const char* entry;    // the exported function returning the table
  const char* purpose;  // "the PostgreSQL backend", for messages
  const char* package;  // the Debian package of the outside library it links
};

// <libdir>/moxfremd beside the library (as the plug-ins), or
// MOXFREMD_MODULE_DIR.
std::filesystem::path ModuleDir();

// The module's table, loaded on first use. Fails (Unsupported) when the
// module or a library it needs cannot be loaded; the message says which and
// names the Debian package to install. A failed load is tried again by the
// next call.
support::Result<const void*> LoadModuleTable(const ModuleInfo& module);

template <typename Table>
support::Result<const Table*> ModuleTable(const ModuleInfo& module) {
  auto table = LoadModuleTable(module);
  if (!table) return table.error();
  return static_cast<const Table*>(*table);
}

}  // namespace compat
