// CKeltoConnect: the secure mail client ("SecureMailClient.*").
#include <filesystem>
#include <memory>
#include <system_error>

#include "cloud/KeltoCall.h"
#include "compat/PathMap.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "moxfremd/KeltoConnect.h"
#include "support/CodePage.h"

using cloud::Call;
using cloud::KeltoAnswer;

namespace {

// Appends the five sender pairs in a fixed order; both the mail client start and SendMail use it.
void AddSender(CCustomParamList& params, const std::string& firstName, const std::string& lastName,
               const std::string& title, const std::string& gender, const std::string& profession) {
  params.insert(params.end(), {{"senderFirstname", firstName},
                               {"senderLastname", lastName},
                               {"senderTitle", title},
                               {"senderGender", gender},
                               {"senderProfession", profession}});
}

bool ErrorKeysOnly(const KeltoAnswer& a, std::string& error) {
  // Success needs a sent call and no error keys; no result key is checked.
  if (!a.Sent() || a.NamesError()) return error = a.ErrorText(), false;
  error.clear();
  return true;
}

// Copies every attachment into `folder` (made on the first one) and adds one
// "attachmentPath" per copy. False with the error text when a copy fails.
bool CopyAttachments(const std::vector<std::string>& attachments, std::unique_ptr<CTmpDir>& folder,
                     CCustomParamList& params, std::string& error) {
  for (const auto& source : attachments) {
    // The temporary folder is made only at the first attachment, so a mail without attachments
    // creates none.
    if (!folder) {
      std::error_code ec;  // a fresh workstation may not have its temporary folder yet
      std::filesystem::create_directories(compat::MapPath(GetMoxTempPath()), ec);
      folder = std::make_unique<CTmpDir>("cbx");
      if (!folder->IsValid())
        return error = support::Ansi("Fehler beim Erzeugen eines temporären Verzeichnisses!"), false;
    }
    // Copies keep only the source's file name: "C:\a\x.pdf" goes into the temporary folder as
    // x.pdf.
    std::string target = folder->GetPath() + CPath(source).GetFileName();
    std::error_code ec;
    // Never overwriting: two attachments of one name are refused, not merged.
    if (!std::filesystem::copy_file(compat::MapPath(source), compat::MapPath(target), std::filesystem::copy_options::none,
                                    ec))
      return error = "Fehler beim Kopieren des Anhangs:\n" + source + " -> " + target, false;
    // One pair per copied file, pointing at the copy rather than at the source.
    params.emplace_back("attachmentPath", target);
  }
  return true;
}

}  // namespace

bool CKeltoConnect::StartSecureMailClient(const std::string& firstName, const std::string& lastName,
                                          const std::string& title, const std::string& gender,
                                          const std::string& profession, bool withLogin, std::string& error) {
  CCustomParamList params;
  AddSender(params, firstName, lastName, title, gender, profession);
  // Without a login request the pair is left out rather than sent as false.
  if (withLogin) params.emplace_back("withlogin", "true");
  return ErrorKeysOnly(Call("StartSecureMailClient", kServices, "SecureMailClient.startSecureMailClient", params), error);
}

bool CKeltoConnect::SetConfiguration(const std::string& email, const std::string& password, const std::string& userName,
                                     bool useOwnSmtp, const std::string& serverName, const std::string& port,
                                     const std::string& description, std::string& error) {
  CCustomParamList params = {{"eMail", email},
                             {"password", password},
                             {"username", userName},
                             {"useKeltoConnectSMTP", cloud::Bool(useOwnSmtp)},
                             {"servername", serverName},
                             {"port", port},
                             {"description", description}};
  return ErrorKeysOnly(Call("SetConfiguration", kServices, "SecureMailClient.setConfiguration", params), error);
}

bool CKeltoConnect::SendMail(const MAPIMsg& message, const std::string& practiceName, const std::string& practiceLogo,
                             const SKeltoReceiver& receiver, const SKeltoSender& sender, std::string& mailId,
                             std::string& error) {
  CCustomParamList params = {{"practiceName", practiceName}};
  // The logo pair is sent only when set; practiceName is always sent, even when empty.
  if (!practiceLogo.empty()) params.emplace_back("practiceLogo", practiceLogo);
  for (const auto& r : message.m_To) params.emplace_back("receiverEmail", r.m_Address);
  // Cc and Bcc addresses both go as receiverEmailCc pairs, one per address, after all the To
  // addresses.
  for (const auto* list : {&message.m_Cc, &message.m_Bcc})
    for (const auto& r : *list) params.emplace_back("receiverEmailCc", r.m_Address);
  if (!message.m_Subject.empty()) params.emplace_back("subject", message.m_Subject);
  if (!message.m_Text.empty()) params.emplace_back("content", message.m_Text);
  // The copies live until the client has taken the mail (the call returns).
  std::unique_ptr<CTmpDir> folder;
  // A failed copy ends the send before anything goes to the client, with the copy error in error.
  if (!CopyAttachments(message.m_Attachments, folder, params, error)) return false;
  bool recipients = !message.m_To.empty() || !message.m_Cc.empty() || !message.m_Bcc.empty();
  bool body = !message.m_Text.empty() || !message.m_Attachments.empty();
  // Example: one To address and an empty text with one attachment give true; recipients without
  // text or attachments, or no recipients at all, give false.
  params.emplace_back("directDelivery", cloud::Bool(recipients && body));
  // The receiver pairs follow directDelivery; receiverType is PHYSICIAN for a physician receiver
  // and PATIENT otherwise.
  params.insert(params.end(), {{"receiverFirstname", receiver.m_FirstName},
                               {"receiverLastname", receiver.m_LastName},
                               {"receiverGender", receiver.m_Gender},
                               {"receiverType", receiver.m_Physician ? "PHYSICIAN" : "PATIENT"},
                               {"receiverTitle", receiver.m_Title}});
  // The sender pairs come last, after the receiver pairs.
  AddSender(params, sender.m_FirstName, sender.m_LastName, sender.m_Title, sender.m_Gender, sender.m_Profession);
  KeltoAnswer a = Call("SendMail", kServices, "SecureMailClient.sendMail", params);
  if (!ErrorKeysOnly(a, error)) return false;
  // The mail id is read only after a success and is empty if the answer lacks it.
  mailId = a.Value("mailid");
  return true;
}
