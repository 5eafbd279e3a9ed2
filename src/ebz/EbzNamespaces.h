// Versions and namespaces of the EBZ documents: the basis version derived
// from a logical version, the module and sub-module namespace versions, the
// DAT version the validating schema carries and the installed schema files.
// The document writer and the schema installer both build on these tables,
// so a written document and its schema always name the same namespaces.
//
// Logical versions are dotted ("1.6.0"); every text is CP1252.
#pragma once
#include <string>
#include <vector>

namespace ebz {

// The logical versions the writer knows, oldest first.
const std::vector<std::string>& KnownLogicalVersions();
bool IsKnownLogicalVersion(const std::string& dotted);

// Basis-schema version ("1.5.0" for "1.6.0"; "1.1.0" for anything unknown)
// and its three-character form used in namespaces ("1.5").
std::string BasisVersion(const std::string& dotted);
std::string ShortVersion(const std::string& dotted);

// Namespace base (setting) + path + version.
std::string NamespaceUri(const std::string& path, const std::string& version);
// "XMLSchema/EEBZ0-" + part + "/".
std::string ModulePath(const std::string& part);

// The module namespace version for the document kind at the three-character
// version v; empty for a kind outside the table (no message).
std::string ModuleVersion(const std::string& kind, const std::string& v);
// AddNameSpace: the module's namespace URI; an unknown kind shows
// "Schema-Fehler" / "Antragstyp unbekannt: <kind>" and yields "".
std::string AddNameSpace(const std::string& kind, const std::string& v);

struct ExtraNamespace {
  std::string prefix;   // "kfoa"
  std::string uri;
};
// The sub-module declarations of the kind at v (at most two).
std::vector<ExtraNamespace> SubModuleNamespaces(const std::string& kind, const std::string& v);

// Namespace versions of ANT and DAT ("2.0" for 2.1.0, else the short version).
std::string AntVersion(const std::string& dotted);
// The DAT version of the schema ("1.5" for "1.6.0", "2.0.1" for "2.1.0").
std::string DatVersion(const std::string& dotted);
// The validating schema's target namespace and installed file
// (read-only data path + "Telematik\EEBZ0-DAT-...xsd").
std::string DatNamespace(const std::string& dotted);
std::string DatSchemaFileName(const std::string& dotted);  // without folder
std::string TelematikFolder();                              // with trailing "\"

// The namespace URI a document of that kind uses for the insured and dentist
// blocks' element ("ant:" or, for "MIT", "mit:"), at the logical version.
std::string BlockNamespace(const std::string& kind, const std::string& dotted);
// The basis namespace ("bas:") of the logical version.
std::string BlockBasisNamespace(const std::string& dotted);
// The kind's module namespace as declared in the document's root (also for
// versions up to 1.3.0, where it carries the short version); empty when unknown.
std::string DeclaredModuleNamespace(const std::string& kind, const std::string& dotted);

}  // namespace ebz
