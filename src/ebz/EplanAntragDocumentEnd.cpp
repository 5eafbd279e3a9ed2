// Closing an EBZ document (AntragsEnde: validation against the installed
// schema of its DAT version, status line, filing in the EBZ store), the
// document's file names, the preview and the practice's KIM address.
#include <algorithm>

#include "compat/Library.h"
#include "compat/Process.h"
#include "ebz/EbzNamespaces.h"
#include "host/KtDate.h"
#include "host/KtFiles.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPlan.h"
#include "host/xml/CKtXmlSchemaValidator.h"
#include "host/xml/CWPFApplication.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

constexpr const char* kTrace = "EBZ";

// A name part that stays one file name: letters, digits, "_" and "-".
bool IsNamePart(const std::string& text) {
  // Only ASCII letters, digits, "_" and "-" pass, and empty text fails, so a passing part holds no
  // dot, slash or blank.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
  });
}

std::string WithoutExtension(const std::string& name) {
  // Cuts at the last dot: "EEBZ0_4711.xml" gives "EEBZ0_4711". A name without a dot is returned
  // whole.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The newest stored file "<prefix><antrag>_<date><time>.xml" of the store.
std::string NewestStored(const std::string& prefix, const std::string& antrag) {
  if (!IsNamePart(antrag)) return {};
  // A file name built for this number with the placeholder "x" locates the store. CutPath of it is
  // the prefix that listed names are appended to.
  const std::string folder = CEplanAntrag::MakeEBZFileName(antrag, "x");
  if (folder.empty()) return {};
  const std::string store = CEplanAntrag::CutPath(folder);
  auto list = host::dbfiles::List(store, prefix + antrag + "_*.xml");
  if (!list || list->empty()) return {};
  std::string best;
  // Folders are skipped and the greatest name by string comparison wins. An invalid number, no
  // store, a failed listing or an empty listing all give "".
  for (const auto& entry : *list)
    if (!entry.folder && entry.name > best) best = entry.name;
  return best.empty() ? std::string() : store + best;
}

// The stylesheet of the preview for the document code and compact version.
std::string StylesheetName(const std::string& dokArt, const std::string& version) {
  struct Row {
    const char* codes;  // two-letter codes, separated by "|"
    const char* name;
    const char* from;
    const char* to;
  };
  static const Row kRows[] = {{"ZE", "ZER", "120", "160"},  {"KF", "KFO", "120", "160"},
                              {"KB|KG", "KG-KB", "120", "150"}, {"PA", "PAR", "140", "160"},
                              {"PM", "PMB", "140", "160"},  {"MI", "MIT", "130", "160"},
                              {"AN", "ANW", "140", "160"}};
  // The code is the first two characters and must have exactly two. Row ranges are inclusive
  // string comparisons of compact versions: "ZE" with "150" gives "Stylesheet_EBZ_ZER_" +
  // DottedVersion("150") + ".xsl".
  const std::string code = dokArt.substr(0, std::min<size_t>(dokArt.size(), 2));
  for (const Row& row : kRows) {
    if (std::string(row.codes).find(code) == std::string::npos || code.size() != 2) continue;
    if (version >= row.from && version <= row.to)
      return std::string("Stylesheet_EBZ_") + row.name + "_" + CEplanAntrag::DottedVersion(version) + ".xsl";
    // KG and KB have a separate name at 160, which lies past their row's range.
    if (std::string(row.name) == "KG-KB" && version == "160") return "Stylesheet_EBZ_KG-KB_16.0.xsl";
  }
  // When no row matches, 160, 170, 200 and 210 share one stylesheet per version. Anything else
  // gives "", and ShowXML then opens the XML itself.
  if (version == "160" || version == "170" || version == "200" || version == "210")
    return "Stylesheet_EBZ_" + CEplanAntrag::DottedVersion(version) + ".xsl";
  return {};
}

// A file of the file system for a program that needs one: database-held
// documents are copied into the temporary folder.
std::string LocalCopy(const std::string& fileName) {
  // Paths outside the Mox data path are returned as they are; a failed copy gives "".
  if (!ContainsMoxDataPath(fileName)) return fileName;
  const std::string local = GetMoxTempPath() + CEplanAntrag::GetFileName(fileName);
  return LoadFileDB(fileName, local) ? local : std::string();
}

}  // namespace

std::string CEplanAntrag::CreateEBZFileName(const std::string& /*unused*/, const std::string& antrag,
                                            const std::string& previewName) {
  std::string name;
  if (m_bPreview) {
    // The preview name comes from the caller; anything that could leave the
    // folder becomes "_".
    std::string safe = previewName;
    // Every character outside IsNamePart becomes "_", so "a/b.c" gives "Mox_E_a_b_c.xml".
    for (char& c : safe)
      if (!IsNamePart(std::string(1, c))) c = '_';
    name = GetMoxTempPath() + "Mox_E_" + safe + ".xml";
  } else {
    if (!IsNamePart(antrag)) return {};
    name = GetMoxTempPath() + "EEBZ0" + "_" + antrag + ".xml";
  }
  // Any file already at that name is deleted first, so the writer never finds an old file there.
  DeleteFileDB(name);
  return name;
}

std::string CEplanAntrag::GetAntragsfile(const std::string& antrag) {
  if (!IsNamePart(antrag)) return {};
  return MakeEBZFileName(antrag, "EEBZ0_" + antrag + ".xml");
}

// Answers and errors share the store and differ only by the prefixes EEBZ1_ and EEBZ2_.
std::string CEplanAntrag::GetAntwortfile(const std::string& antrag) { return NewestStored("EEBZ1_", antrag); }

std::string CEplanAntrag::GetErrorfile(const std::string& antrag) { return NewestStored("EEBZ2_", antrag); }

bool CEplanAntrag::AntragsEnde(const std::string& fileName, const std::string& signerPid,
                               const std::string& kasBehWechsel) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::AntragsEnde", fileName);
  m_xml.EndDocument();
  if (fileName.empty() || !m_xml.Write(fileName)) {
    MOX_TRACE(1, kTrace, "AntragsEnde: cannot write %s: %s", fileName.c_str(), m_xml.GetError().c_str());
    HaltE("Antrag speichern", "Die EBZ Antragsdatei konnte nicht geschrieben werden: " + fileName);
    return trace.Return(false);
  }
  // "EEBZ0_<number>.xml" -> "<number>"
  const std::string title = WithoutExtension(GetFileName(fileName));
  // Drops six characters, the length of "EEBZ0_", so "EEBZ0_4711.xml" gives "4711".
  const std::string antrag = title.substr(std::min<size_t>(6, title.size()));
  if (m_bPreview) {
    // The preview file is shown and kept; only the send path below deletes the temporary file.
    ShowXML(GetDokArtFromAntrag(antrag), fileName);
    return trace.Return(true);
  }
  auto discard = [&fileName] { DeleteFileDB(fileName); };
  if (Trim(antrag).empty()) {
    HaltE("Panik", "Antragsnummer ist leer!");
    discard();
    return trace.Return(false);
  }

  CKtXmlSchemaValidator validator;
  // Validated against the DAT schema of m_sVersion, registered under the namespace WriteHeader
  // writes as default xmlns. A schema that fails to load counts as invalid.
  const std::string schema = ebz::TelematikFolder() + ebz::DatSchemaFileName(m_sVersion);
  const bool valid =
      validator.AddToSchemaCache(ebz::DatNamespace(m_sVersion), schema) && validator.Validate(fileName);
  if (!valid) {
    MOX_TRACE(1, kTrace, "AntragsEnde: %s invalid against %s: %s", fileName.c_str(), schema.c_str(),
              validator.GetError().c_str());
    HaltE("EBZ Antragsdaten fehlerhaft",
          "Achtung! Die Antragsdaten entsprechen nicht dem EBZ Regelwerk, der Antrag kann nicht versendet werden.\r\n"
          "\r\nTechnische Fehlerbeschreibung:\r\n" +
              validator.GetError());
    discard();
    return trace.Return(false);
  }

  CEBZStatusline line;
  line.m_sAntragsNummer = antrag;
  line.m_sDatum = GetKtDate();
  line.m_sIK = m_sIK;
  line.m_sPid = signerPid;
  line.m_sStoerung.clear();
  line.m_sKasBehWechsel = kasBehWechsel;
  // "2" marks a notification number; an application gets "1" and also m_sBezug.
  if (IsMitteilungsNummer(antrag)) {
    line.m_sArt = "2";
  } else {
    line.m_sArt = "1";
    line.m_sBezug = m_sBezug;
  }
  // For 2.0.0 and 2.1.0, a KasBehWechsel of exactly one blank stops the send before anything is
  // stored.
  if ((m_sVersion == "2.0.0" || m_sVersion == "2.1.0") && kasBehWechsel == " ") {
    HaltE("Konfig", "Parameter KasBehWechsel darf nicht leer sein!");
    discard();
    return trace.Return(false);
  }

  const std::string stored = GetAntragsfile(antrag);
  const bool saved = !stored.empty() && SaveFileDB(fileName, stored);
  // The temporary file is deleted whether or not storing worked. Without a stored copy no status
  // entry is written.
  discard();
  if (!saved) {
    MOX_TRACE(1, kTrace, "AntragsEnde: store %s: %s", stored.c_str(), GetLastDBFileError().c_str());
    HaltE("Antrag speichern", "Die EBZ Antragsdatei konnte nicht in der Datenbank gespeichert werden");
    return trace.Return(false);
  }
  const auto [patNr, planNr] = GetPlanKeyFromAntrag(antrag);
  return trace.Return(CreateOrUpdateEBZentry(patNr, planNr, line));
}

bool CEplanAntrag::ShowXML(const std::string& dokArt, const std::string& fileName) {
  std::string text;
  if (!LoadTextFileDB(fileName, text)) {
    MOX_TRACE(1, kTrace, "ShowXML: cannot read %s", fileName.c_str());
    return false;
  }
  std::string version;
  // In logische_version="1.5.0", 18 characters skip the name, "=" and the opening quote. The next
  // five characters without dots give "150"; no attribute leaves the version empty.
  if (const size_t at = text.find("logische_version="); at != std::string::npos && at + 18 <= text.size())
    for (char c : text.substr(at + 18, 5))
      if (c != '.') version += c;
  const std::string stylesheet = StylesheetName(dokArt, version);
  const std::string local = LocalCopy(fileName);
  if (local.empty()) return false;
  std::string toOpen = local;
  if (!stylesheet.empty()) {
    const std::string out = GetMoxTempPath() + "Temp.htm";
    // The transform writes Temp.htm in the temporary folder, replacing any earlier one; a failure
    // is reported as a missing stylesheet.
    if (!CWPFApplication::XSLTransformFile(local, ebz::TelematikFolder() + stylesheet, out)) {
      HaltE(kMsgStdCaption, stylesheet + " nicht installiert!");
      return false;
    }
    toOpen = out;
  }
  // Opened with the shell's "open" action; a failure is traced and gives false.
  auto opened = compat::Shell().Execute("open", toOpen, "", "");
  if (!opened) MOX_TRACE(1, kTrace, "ShowXML: open %s: %s", toOpen.c_str(), opened.error().message.c_str());
  return static_cast<bool>(opened);
}

std::string CEplanAntrag::GetKimMailAdr() {
  compat::CLoadedLibrary module("moxegk.dll");
  if (!module.IsLoaded()) {
    HaltE(kMsgStdCaption, "LoadLibrary fehlgeschlagen!\nmoxegk.dll");
    return "XXX";
  }
  auto entry = module.Proc<int(const char*, int, char*, int)>("MoxGetKIMMailAddressEBZEAU");
  if (!entry) {
    HaltI("Hinweis", "Programm in Vorbereitung!");
    return "XXX";
  }
  // The call starts with a 256-byte buffer. A returned length at or above the size means the
  // address did not fit, so the buffer grows to length + 1 (300 gives 301) and the call runs
  // again.
  std::string buffer(256, '\0');
  int length = entry(dbGematikMandantId.c_str(), 1, buffer.data(), static_cast<int>(buffer.size()));
  if (length >= static_cast<int>(buffer.size())) {
    buffer.assign(static_cast<size_t>(length) + 1, '\0');
    length = entry(dbGematikMandantId.c_str(), 1, buffer.data(), static_cast<int>(buffer.size()));
  }
  // A bad length or a blank address also gives "XXX", the value WriteHeader tests for.
  if (length <= 0 || length >= static_cast<int>(buffer.size())) return "XXX";
  buffer.resize(static_cast<size_t>(length));
  return Trim(buffer).empty() ? "XXX" : Trim(buffer);
}
