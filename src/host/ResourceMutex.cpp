#include "host/ResourceMutex.h"

bool CResourceMutex::Open(MsgOwnerWindow owner, const std::string& text) {
  if (m_lock.TryLock()) return true;
  if (!text.empty()) HaltE(kMsgStdCaption, text, kMsgOwnerMarker, owner, 0);
  return false;
}

std::string ResourceInUseText(std::string_view interfaceName) {
  return std::string(interfaceName) + "-Anbindung wird bereits von einer anderen Mox-Instanz verwendet!";
}
