// The host's mail message: recipients, subject, text and attachments (Windows
// paths). Passed unchanged from the suite to the secure-mail way and the MAPI
// way of sending. Texts are CP1252.
#pragma once
#include <string>
#include <vector>

#include "compat/Window.h"

struct MAPIRecipient {
  std::string m_Name;
  std::string m_Address;  // e-mail address
};

struct MAPIMsg {
  compat::HWND m_Owner = nullptr;
  std::vector<MAPIRecipient> m_To;
  std::vector<MAPIRecipient> m_Cc;
  std::vector<MAPIRecipient> m_Bcc;
  std::string m_Subject;
  std::string m_Text;
  std::vector<std::string> m_Attachments;
};
