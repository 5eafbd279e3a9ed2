/*
 * Turns a dotted logical version into the version strings that appear in EBZ namespace URIs and
 * schema file names. Most routes go from the dotted version to ShortVersion (the basis version cut
 * to "x.y"), then to a per-kind module version, then to NamespaceUri, which puts the configured
 * namespace base in front. Apart from that base, the only data are fixed static tables, so the
 * functions can be called in any order. Unknown logical versions fall back to the oldest values,
 * "1.1.0" or "1.1".
 */
#include "ebz/EbzNamespaces.h"

#include <cstdlib>

#include "ebz/EbzSettings.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "support/CodePage.h"

namespace ebz {
namespace {

// "1.5" -> 15, "2.0" -> 20: versions in namespaces have one digit each side.
int Tenths(const std::string& v) {
  // "2.1" gives 21. Anything not shaped d.d, such as "2.0.1" or "", gives -1. The two characters
  // are not checked to be digits.
  if (v.size() != 3 || v[1] != '.') return -1;
  return (v[0] - '0') * 10 + (v[2] - '0');
}

}  // namespace

const std::vector<std::string>& KnownLogicalVersions() {
  static const std::vector<std::string> kVersions = {"1.2.0", "1.3.0", "1.4.0", "1.5.0",
                                                     "1.6.0", "1.7.0", "2.0.0", "2.1.0"};
  return kVersions;
}

bool IsKnownLogicalVersion(const std::string& dotted) {
  for (const auto& v : KnownLogicalVersions())
    if (v == dotted) return true;
  return false;
}

std::string BasisVersion(const std::string& dotted) {
  static const std::pair<const char*, const char*> kTable[] = {
      {"1.3.0", "1.2.0"}, {"1.4.0", "1.3.0"}, {"1.5.0", "1.4.0"}, {"1.6.0", "1.5.0"},
      {"1.7.0", "1.6.0"}, {"2.0.0", "2.0.0"}, {"2.1.0", "2.1.0"}};
  // Up to 1.7.0 the basis is one minor version behind the logical version; from 2.0.0 on it is the
  // same. "1.2.0" and unknown versions give "1.1.0".
  for (const auto& [logical, basis] : kTable)
    if (dotted == logical) return basis;
  return "1.1.0";
}

// "1.6.0" gives basis "1.5.0", which is cut to "1.5".
std::string ShortVersion(const std::string& dotted) { return BasisVersion(dotted).substr(0, 3); }

std::string NamespaceUri(const std::string& path, const std::string& version) {
  return NamespaceBase() + path + version;
}

std::string ModulePath(const std::string& part) { return "XMLSchema/EEBZ0-" + part + "/"; }

// v is the three-character form. MIT at "1.5" gives "2.2", and MIT at an unlisted v such as "1.2"
// gives "2.0". ZER at "2.1" gives "2.0".
std::string ModuleVersion(const std::string& kind, const std::string& v) {
  if (kind == "ZER" || kind == "KFO" || kind == "KBR" || kind == "KGL") return v == "2.1" ? "2.0" : v;
  if (kind == "MIT" || kind == "PAR") {
    if (v == "1.4") return "2.1";
    if (v == "1.5") return "2.2";
    if (v == "1.6") return "2.3";
    if (v == "2.0" || v == "2.1") return "3.0";
    return "2.0";
  }
  if (kind == "PMB") {
    if (v == "1.4") return "1.1";
    if (v == "1.5") return "1.2";
    if (v == "1.6") return "1.3";
    if (v == "2.0" || v == "2.1") return "2.0";
    return "1.0";
  }
  if (kind == "UPT") {
    if (v == "1.6") return "1.1";
    if (v == "2.0" || v == "2.1") return "2.0";
    return "1.0";
  }
  return {};
}

std::string AddNameSpace(const std::string& kind, const std::string& v) {
  const std::string version = ModuleVersion(kind, v);
  if (version.empty()) {
    HaltE("Schema-Fehler", "Antragstyp unbekannt: " + kind);
    return {};
  }
  return NamespaceUri(ModulePath(kind), version);
}

std::vector<ExtraNamespace> SubModuleNamespaces(const std::string& kind, const std::string& v) {
  // The kind's module version in tenths decides. KFO at "2.0" keeps "2.0", which is 20 and reaches
  // its row's 20, so kfoa and kfob are declared. KFO at "1.6" gives 16 and declares none. PAR
  // needs 30, which it reaches from v "2.0".
  const int module = Tenths(ModuleVersion(kind, v));
  struct Row {
    const char* kind;
    int from;  // module version in tenths
    const char* a;
    const char* b;
  };
  static const Row kRows[] = {{"KFO", 20, "KFOA", "KFOB"}, {"PAR", 30, "PARA", "PARB"},
                              {"PMB", 20, "PMBA", "PMBB"}, {"UPT", 20, "UPTA", "UPTB"}};
  for (const Row& row : kRows) {
    if (kind != row.kind || module < row.from) continue;
    auto lower = [](std::string s) {
      // Shifts each character by the distance from 'A' to 'a'. That is right only for A–Z, which
      // every row's names consist of.
      for (char& c : s) c = static_cast<char>(c - 'A' + 'a');
      return s;
    };
    // Only PAR at "2.1" uses version "1.1" for its first sub-module; the second is always "1.0".
    const std::string versionA = (kind == "PAR" && v == "2.1") ? "1.1" : "1.0";
    return {{lower(row.a), NamespaceUri(ModulePath(row.a), versionA)},
            {lower(row.b), NamespaceUri(ModulePath(row.b), "1.0")}};
  }
  return {};
}

std::string AntVersion(const std::string& dotted) {
  const std::string v = ShortVersion(dotted);
  // "2.1.0" gives short "2.1" and then "2.0"; every other version keeps its short form.
  return v == "2.1" ? "2.0" : v;
}

std::string DatVersion(const std::string& dotted) {
  static const std::pair<const char*, const char*> kTable[] = {
      {"1.3.0", "1.2"}, {"1.4.0", "1.3"}, {"1.5.0", "1.4"}, {"1.6.0", "1.5"},
      {"1.7.0", "1.6"}, {"2.0.0", "2.0"}, {"2.1.0", "2.0.1"}};
  // Unlike the basis table, 2.1.0 maps to "2.0.1" here; unknown versions give "1.1".
  for (const auto& [logical, dat] : kTable)
    if (dotted == logical) return dat;
  return "1.1";
}

std::string DatNamespace(const std::string& dotted) {
  // For 2.1.0 the namespace carries "2.0", while the file name carries "2.0.1".
  return NamespaceUri("xml-schema/EEBZ0-DAT/", dotted == "2.1.0" ? "2.0" : DatVersion(dotted));
}

std::string DatSchemaFileName(const std::string& dotted) {
  // "1.6.0" gives "EEBZ0-DAT-1.5.0.xsd". "2.1.0" gives "EEBZ0-DAT-2.0.1.xsd", whose version
  // already has three parts.
  return "EEBZ0-DAT-" + DatVersion(dotted) + (dotted == "2.1.0" ? ".xsd" : ".0.xsd");
}

std::string TelematikFolder() { return GetMoxDataROPath() + "Telematik\\"; }

std::string DeclaredModuleNamespace(const std::string& kind, const std::string& dotted) {
  const std::string v = ShortVersion(dotted);
  if (ModuleVersion(kind, v).empty()) return {};
  // Short versions up to "1.2" (logical up to 1.3.0, and unknown ones) put the short version
  // itself into the URI instead of the module version. For example, MIT at "1.3.0" ends in "1.2",
  // and at "1.6.0" in "2.2".
  if (Tenths(v) <= 12) return NamespaceUri(ModulePath(kind), v);
  return NamespaceUri(ModulePath(kind), ModuleVersion(kind, v));
}

std::string BlockBasisNamespace(const std::string& dotted) {
  return NamespaceUri("XMLSchema/EEBZ0-basis/", ShortVersion(dotted));
}

std::string BlockNamespace(const std::string& kind, const std::string& dotted) {
  // MIT blocks use the module namespace; every other kind uses the shared ANT namespace.
  if (kind == "MIT") return DeclaredModuleNamespace(kind, dotted);
  return NamespaceUri("XMLSchema/EEBZ0-ANT/", AntVersion(dotted));
}

}  // namespace ebz
