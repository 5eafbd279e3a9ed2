// CPatTransfer's files: the transfer file written for the patient advisor
// and the answer file it writes back.
#include <cerrno>
#include <filesystem>

#include "compat/PathMap.h"
#include "host/audit/HandOff.h"
#include "host/KtFiles.h"
#include "host/Trace.h"
#include "host/xml/CKtSimpleXMLReader.h"
#include "host/xml/CKtXMLWriter.h"
#include "moxfremd/PatTransfer.h"
#include "support/Atoi.h"

namespace {

constexpr const char* kTrace = "PatTransfer";
// Export writes this as the root name, and Import compares it with the lowercased root name, so it
// must stay lowercase.
constexpr const char* kRoot = "ktov_transfer";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Removes an old file; false (logged with the system's error code) when it
// exists and cannot be removed.
bool DeleteOld(const std::string& path) {
  // symlink_status makes a dangling link count as existing, so it is removed rather than followed.
  // A missing path counts as success. If remove fails without setting an error code, ENOENT is
  // logged.
  std::error_code ec;
  const auto native = compat::MapPath(path);
  if (!std::filesystem::exists(std::filesystem::symlink_status(native, ec))) return true;
  if (std::filesystem::remove(native, ec)) return true;
  MOX_TRACE(1, kTrace, "PatTransfer::Export():DeleteFile: %d", ec ? ec.value() : ENOENT);
  return false;
}

// Child order is befundok, befunduk, plan, metall, stiftok, stiftuk. The plan items are flattened
// into one text by OvPlanToText, and metall is written in decimal.
void WriteHead(CKtXMLWriter& w, const SOvPlanHead& head) {
  w.StartElement("head");
  w.CharElement("befundok", head.m_BefundOK);
  w.CharElement("befunduk", head.m_BefundUK);
  w.CharElement("plan", OvPlanToText(head.m_Plan));
  w.CharElement("metall", std::to_string(head.m_Metall));
  w.CharElement("stiftok", head.m_StiftOK);
  w.CharElement("stiftuk", head.m_StiftUK);
  w.EndElement();
}

// A leaf's text into `member`; a missing leaf leaves it unchanged.
void ReadLeaf(const CKtXMLElement& parent, const char* name, std::string& member) {
  if (const CKtXMLElement* leaf = parent.FindElement(name)) member = leaf->GetText();
}

// Every element is optional. The plan is replaced as a whole only when its element exists, and
// metall goes through Atoi. Missing elements keep the values already in the head.
void ReadHead(const CKtXMLElement& element, SOvPlanHead& head) {
  if (const CKtXMLElement* plan = element.FindElement("plan")) head.m_Plan = OvPlanFromText(plan->GetText());
  ReadLeaf(element, "befundok", head.m_BefundOK);
  ReadLeaf(element, "befunduk", head.m_BefundUK);
  ReadLeaf(element, "stiftok", head.m_StiftOK);
  ReadLeaf(element, "stiftuk", head.m_StiftUK);
  if (const CKtXMLElement* metall = element.FindElement("metall")) head.m_Metall = support::Atoi(metall->GetText());
}

}  // namespace

// The hand-off is recorded before the disk is touched, so when recording fails nothing is deleted
// or written. The old file is deleted before writing, so a failed write leaves no earlier file
// behind.
bool CPatTransfer::Export(const std::string& path) {
  if (!host::audit::RecordHandOff({"patient advisor", "advisor export", pvspatnr,
                                   host::audit::kIdentity | host::audit::kAddress | host::audit::kFindings}))
    return false;
  if (!DeleteOld(path)) return false;
  CKtXMLWriter w;
  w.StartDocument();
  w.StartElement(kRoot);
  w.CharElement("software", "mox");
  w.CharElement("kzvgebiet", kzvgebiet);
  w.CharElement("kzvabrnr", kzvabrnr);
  w.CharElement("pvsmdid", pvsmdid);
  w.StartElement("person");
  // lehandle is written here but not read back by Import.
  for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"pvspatnr", &pvspatnr},
                                    {"street", &street}, {"zipcode", &zipcode}, {"city", &city},
                                    {"lastname", &lastname}, {"firstname", &firstname},
                                    {"dateofbirth", &dateofbirth}, {"salutation", &salutation},
                                    {"title", &title}, {"sex", &sex}, {"nameaffix", &nameaffix},
                                    {"lehandle", &lehandle}})
    w.CharElement(name, *value);
  // The head is written inside person, where Import looks for it. Only m_Head is written; m_Head1
  // is only ever read.
  WriteHead(w, plandata.m_Head);
  w.EndElement();
  w.EndDocument();
  if (w.Write(path)) return true;
  MOX_TRACE(1, kTrace, "PatTransfer::Export(): %s", w.GetError().c_str());
  return false;
}

// Each early exit returns `imported`. A missing, unreadable or foreign file therefore reports the
// outcome of an earlier import rather than plain false.
bool CPatTransfer::Import(const std::string& path) {
  if (!FileExists(path)) return imported;
  CKtSimpleXMLReader reader;
  if (!reader.ReadFile(path)) {
    MOX_TRACE(1, kTrace, "PatTransfer::Import(): %s", reader.GetError().c_str());
    return imported;
  }
  const CKtXMLElement* root = reader.GetRoot();
  if (!root || Lower(root->GetName()) != kRoot) return imported;
  // A root without a person element still counts as imported.
  if (const CKtXMLElement* person = root->FindElement("person")) {
    for (const auto& [name, member] : {std::pair<const char*, std::string*>{"pvspatnr", &pvspatnr},
                                       {"street", &street}, {"zipcode", &zipcode}, {"city", &city},
                                       {"firstname", &firstname}, {"lastname", &lastname},
                                       {"dateofbirth", &dateofbirth}, {"salutation", &salutation},
                                       {"title", &title}, {"sex", &sex}, {"nameaffix", &nameaffix}})
      ReadLeaf(*person, name, *member);
    if (const CKtXMLElement* head = person->FindElement("head")) ReadHead(*head, plandata.m_Head);
    if (const CKtXMLElement* head1 = person->FindElement("head1")) ReadHead(*head1, plandata.m_Head1);
  }
  imported = true;
  return imported;
}
