// moxfremd reg query|add|delete|import|export: the registry with the arguments
// of the Windows `reg` tool. Deleting, and overwriting an existing value, need
// /f: there is no interactive question here, so without /f nothing changes.
#include <charconv>
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "compat/Registry.h"
#include "support/CodePage.h"

namespace {

using namespace compat;

// Collected by ParseArgs from the words after KEY; the data stays text until EncodeData converts
// it.
struct RegArgs {
  std::string key;
  bool hasName = false;  // /v or /ve
  std::string name;
  // Default when /t is absent. EncodeData compares type names exactly, so they must be written in
  // upper case as here.
  std::string type = "REG_SZ";
  std::string data;
  bool force = false;
};

// Any type not listed here prints as REG_NONE.
const char* TypeName(DWORD t) {
  switch (t) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_NONE";
  }
}

std::string DataText(const RegValue& v) {
  char buf[24];
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // Strings stop at the first NUL, so the stored terminator is not printed.
      return v.data.substr(0, v.data.find('\0'));
    case REG_DWORD: {
      unsigned d = 0;
      // Built little-endian from at most four bytes: the bytes 78 56 34 12 print 0x12345678.
      // Shorter data fills only the low bytes.
      for (size_t i = 0; i < 4 && i < v.data.size(); ++i) d |= static_cast<unsigned>(static_cast<unsigned char>(v.data[i])) << (8 * i);
      std::snprintf(buf, sizeof buf, "0x%x", d);
      return buf;
    }
    case REG_MULTI_SZ: {
      std::string out;
      // Strings are joined with a literal \0, and the loop stops at the empty string that ends the
      // list. The bytes a NUL b NUL NUL print a\0b, the same form EncodeData accepts.
      for (size_t i = 0; i < v.data.size() && v.data[i] != '\0';) {
        size_t end = v.data.find('\0', i);
        if (!out.empty()) out += "\\0";
        out += v.data.substr(i, end - i);
        i = end == std::string::npos ? v.data.size() : end + 1;
      }
      return out;
    }
    default: {
      std::string out;
      for (unsigned char c : v.data) {
        // Other types print as upper-case hex, two characters per byte.
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
      }
      return out;
    }
  }
}

// Switches are lowercased so /V and /v both match, but the error message quotes the word as typed.
// Values keep their case and are converted to ANSI.
bool ParseArgs(const std::vector<std::string>& args, size_t from, RegArgs& r, std::string& err) {
  for (size_t i = from; i < args.size(); ++i) {
    std::string a = args[i];
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto next = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = support::Utf8ToAnsi(args[++i]);
      return true;
    };
    if (a == "/v") {
      r.hasName = true;
      if (!next(r.name)) return err = "/v needs a value name", false;
    } else if (a == "/ve") {
      r.hasName = true;
      r.name.clear();
    } else if (a == "/t") {
      if (!next(r.type)) return err = "/t needs a type", false;
    } else if (a == "/d") {
      if (!next(r.data)) return err = "/d needs data", false;
    } else if (a == "/f") {
      r.force = true;
    } else {
      return err = "unknown argument " + args[i], false;
    }
  }
  return true;
}

// Turns the /t type and the /d text into the registry type and the raw bytes passed to
// RegSetValueEx.
bool EncodeData(const RegArgs& r, DWORD& type, std::string& bytes, std::string& err) {
  if (r.type == "REG_SZ" || r.type == "REG_EXPAND_SZ") {
    type = r.type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
    // The terminating NUL is part of the stored bytes.
    bytes = r.data + '\0';
  } else if (r.type == "REG_DWORD") {
    type = REG_DWORD;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-0 octal, so "16", "0x10" and "020" all give 16.
    // Trailing characters, values above 32 bits and a leading minus are refused.
    unsigned long long v = std::strtoull(r.data.c_str(), &end, 0);
    if (r.data.empty() || *end || v > 0xFFFFFFFFull || r.data[0] == '-') return err = "invalid REG_DWORD data '" + r.data + "'", false;
    // The bytes are stored little-endian, the order DataText reads back.
    bytes.assign({char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)});
  } else if (r.type == "REG_BINARY") {
    type = REG_BINARY;
    // Each byte is two hex digits: "0aFF" gives 0x0A 0xFF. An odd length or a non-hex digit is
    // refused.
    if (r.data.size() % 2) return err = "REG_BINARY data needs pairs of hex digits", false;
    for (size_t i = 0; i < r.data.size(); i += 2) {
      unsigned v = 0;
      const char* pair = r.data.data() + i;
      if (std::from_chars(pair, pair + 2, v, 16).ptr != pair + 2) return err = "REG_BINARY data needs pairs of hex digits", false;
      bytes += static_cast<char>(v);
    }
  } else if (r.type == "REG_MULTI_SZ") {
    type = REG_MULTI_SZ;
    std::string d = r.data;
    // A literal \0 in /d separates the strings, so "a\0b" becomes a NUL b, and two more NULs end
    // the list.
    for (size_t p; (p = d.find("\\0")) != std::string::npos;) d.replace(p, 2, std::string(1, '\0'));
    bytes = d + '\0' + '\0';
  } else {
    return err = "unsupported type " + r.type, false;
  }
  return true;
}

// Prints the key path, then the values, then, when neither /v nor /ve is given, the subkeys.
int Query(const RegArgs& r, HKEY root, const std::string& sub) {
  auto snap = RegReadKey(root, sub);
  if (!snap) return cli::Failure(snap.error().message);
  std::cout << "\n" << support::AnsiToUtf8(RegRootName(root) + (sub.empty() ? "" : "\\" + snap->path)) << "\n";
  bool any = false;
  for (const auto& v : snap->values) {
    // Names are compared ignoring case. With /ve only the default value, which has an empty name,
    // matches.
    if (r.hasName && !NamesEqualNoCase(v.name, r.name)) continue;
    any = true;
    std::cout << "    " << support::AnsiToUtf8(v.name.empty() ? "(Default)" : v.name) << "    " << TypeName(v.type) << "    "
              << support::AnsiToUtf8(DataText(v)) << "\n";
  }
  if (r.hasName && !any) return cli::Failure("the registry value was not found");
  if (!r.hasName)
    for (const auto& s : snap->subkeys)
      std::cout << "\n" << support::AnsiToUtf8(RegRootName(root) + "\\" + snap->path + "\\" + s) << "\n";
  return cli::kExitOk;
}

int RunReg(const std::vector<std::string>& args) {
  if (args.size() < 2) return cli::UsageError("usage: reg query|add|delete KEY [/v NAME|/ve] [/t TYPE] [/d DATA] [/f] | reg import FILE | reg export KEY FILE");
  const std::string& op = args[0];
  // import is handled before the key is parsed because its second word is a file, not a key.
  if (op == "import") {
    if (args.size() != 2) return cli::UsageError("usage: reg import FILE");
    auto st = RegImportFile(args[1]);
    return st ? cli::kExitOk : cli::Failure(st.error().message);
  }
  auto key = ParseRegKeyName(support::Utf8ToAnsi(args[1]));
  if (!key) return cli::UsageError(key.error().message);
  auto [root, sub] = *key;
  if (op == "export") {
    if (args.size() != 3) return cli::UsageError("usage: reg export KEY FILE");
    auto st = RegExportKey(root, sub, args[2]);
    return st ? cli::kExitOk : cli::Failure(st.error().message);
  }
  RegArgs r;
  std::string err;
  if (!ParseArgs(args, 2, r, err)) return cli::UsageError("reg " + op + ": " + err);
  // The hive is checked only for query, add and delete; import and export have already returned.
  if (auto st = RegHiveStatus(root); !st) return cli::Failure(st.error().message);
  if (op == "query") return Query(r, root, sub);
  if (op == "add") {
    DWORD type = REG_SZ;
    std::string bytes;
    if (!EncodeData(r, type, bytes, err)) return cli::UsageError("reg add: " + err);
    HKEY k = nullptr;
    // An empty subpath means the root itself, which is opened rather than created.
    LONG rc = sub.empty() ? RegOpenKeyEx(root, "", 0, KEY_ALL_ACCESS, &k)
                          : RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (rc != ERROR_SUCCESS) return cli::Failure("cannot create the key (error " + std::to_string(rc) + ")");
    // Without /v, /ve or /d only the key is created, and rc still holds the open or create result.
    if (r.hasName || !r.data.empty()) {
      DWORD size = 0;
      // Probes the value. Without /f, an existing value of that name stops the write, and the key
      // is closed before returning.
      if (!r.force && RegQueryValueEx(k, r.name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        RegCloseKey(k);
        return cli::Failure("the value exists; give /f to overwrite it");
      }
      rc = RegSetValueEx(k, r.name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return cli::Failure("cannot write the value (error " + std::to_string(rc) + ")");
    std::cout << "The operation completed successfully.\n";
    return cli::kExitOk;
  }
  if (op == "delete") {
    // There is no prompt, so /f is required before anything is deleted.
    if (!r.force) return cli::Failure("reg delete changes nothing without /f");
    LONG rc;
    // With /v or /ve only that value is deleted; otherwise RegDeleteTree removes the subkey and
    // everything under it.
    if (r.hasName) {
      HKEY k = nullptr;
      rc = RegOpenKeyEx(root, sub.c_str(), 0, KEY_SET_VALUE, &k);
      if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValue(k, r.name.c_str());
        RegCloseKey(k);
      }
    } else {
      rc = RegDeleteTree(root, sub.c_str());
    }
    if (rc == ERROR_FILE_NOT_FOUND) return cli::Failure("the registry key or value was not found");
    if (rc != ERROR_SUCCESS) return cli::Failure("cannot delete (error " + std::to_string(rc) + ")");
    std::cout << "The operation completed successfully.\n";
    return cli::kExitOk;
  }
  // Reached for an unknown operation only after the key and the switches have parsed.
  return cli::UsageError("reg: unknown operation '" + op + "'");
}

}  // namespace

MOX_CLI_COMMAND("reg", "reg query|add|delete|import|export ...  the registry, with the arguments of Windows reg", RunReg,
                "reg query KEY [/v NAME|/ve]\nreg add KEY [/v NAME|/ve] [/t TYPE] [/d DATA] [/f]\n"
                "reg delete KEY [/v NAME|/ve] [/f]\nreg import FILE\nreg export KEY FILE");
