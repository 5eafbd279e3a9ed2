// CMoxQuilon: the institution's network status and features, joining and
// activating, and the platform's administration and consultation windows.
#include "compat/Process.h"
#include "host/Trace.h"
#include "host/quilon/DataRelay.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"
#include "support/CodePage.h"
#include "support/Number.h"

using namespace platform::quilon;

namespace {

bool IsTrue(const std::string& value) { return Is(value, "true"); }

// Status queries report a lost connection as status 7.
QuilonNetworkStatus Decoded(const SQuilonError& error, const std::string& word, QuilonNetworkStatus current) {
  // Code 57 wins over every other check. Any other failure keeps current, which the callers have
  // already set to unknown.
  if (error.m_Code == 57) return eQlConnectionLost;
  return error.IsOK() ? CMoxQuilon::DecodeStatusType(word) : current;
}

long ConsultationClosed(const std::string& text, const std::string& requestId, long) {
  // Runs when the consultation request completes. The open flag is cleared even for an unknown
  // request id, so a consultation started without a window can be opened again.
  auto& state = State();
  compat::HWND window = nullptr;
  {
    std::lock_guard lock(state.mutex);
    state.consultationOpen = false;
    auto it = state.requestWindows.find(requestId);
    if (it == state.requestWindows.end()) return 0;
    window = it->second;
    state.requestWindows.erase(it);
  }
  // The message is sent after the lock is released, so a handler that takes the same lock does not
  // block on it.
  compat::SendMessage(window, kQuilonStatusMessage, eQlMsgCallback, reinterpret_cast<compat::LPARAM>(text.c_str()));
  return 0;
}

}  // namespace

SQuilonError CMoxQuilon::GetInstitutionNetworkStatus(QuilonNetworkStatus& status, std::string& infoText) {
  // The defaults are set before the early return. A connector without an institution UID therefore
  // reports unknown with an OK error and sends nothing.
  status = eQlStatusUnknown;
  infoText = "Unbekannt";
  if (m_InstitutionUID.empty()) return {};
  std::string word;
  SQuilonError error = SendFlat("getInstitutionNetworkStatus", Head(true, true, true), [&](auto& key, auto& value) {
    if (Is(key, "statustype")) return word = value, true;
    if (Is(key, "infotext")) return infoText = value, true;
    return false;
  });
  // Example: a successful answer with statustype JOINED gives eQlJoined, while error 57 gives
  // eQlConnectionLost whatever the word.
  status = Decoded(error, word, status);
  return error;
}

SQuilonError CMoxQuilon::GetFeatureStatusOfInstitution(QuilonFeatureId feature, QuilonNetworkStatus& status,
                                                       bool& active) {
  status = eQlStatusUnknown;
  // active stays false unless the answer carries an active key.
  active = false;
  if (m_InstitutionUID.empty()) return {};
  CCustomParamList params = Head(true, true, true);
  // FeatureName gives an empty id for a feature outside the table.
  params.emplace_back("featureid", FeatureName(feature));
  std::string word;
  SQuilonError error = SendFlat("getFeatureStatusOfInstitution", params, [&](auto& key, auto& value) {
    if (Is(key, "featurestatus")) return word = value, true;
    if (Is(key, "active")) return active = IsTrue(value), true;
    return false;
  });
  status = Decoded(error, word, status);
  return error;
}

SQuilonError CMoxQuilon::GetAllFeaturesOfInstitution(CFeatureStatusList& features) {
  if (m_InstitutionUID.empty()) return {};
  // The list is appended to, not cleared. first marks where this call's entries begin, so error 57
  // marks only them as lost.
  std::size_t first = features.size();
  SQuilonError error = SendTree("getAllFeaturesOfInstitution", ToTree(Head(true, true, false)), [&](auto& node) {
    if (!Is(node.m_Name, "feature")) return false;
    SFeatureStatusOfInstitution f;
    for (const auto& child : node.m_Children) {
      if (Is(child.m_Name, "featureid")) f.m_Feature = DecodeFeatureId(child.m_Value);
      else if (Is(child.m_Name, "featurestatus")) f.m_Status = DecodeStatusType(child.m_Value);
      else if (Is(child.m_Name, "active")) f.m_Active = IsTrue(child.m_Value);
    }
    // Features with unknown ids are dropped, but the node still counts as handled.
    if (f.m_Feature != eQlFeatureUnknown) features.push_back(f);
    return true;
  });
  if (error.m_Code == 57)
    for (std::size_t i = first; i < features.size(); ++i) features[i].m_Status = eQlConnectionLost;
  return error;
}

SFeatureStatusOfInstitution CMoxQuilon::FindFeatureOfInstitution(QuilonFeatureId feature,
                                                                 const CFeatureStatusList& list) {
  for (const auto& f : list)
    if (f.m_Feature == feature) return f;
  // No match gives a default-constructed entry.
  return {};
}

SQuilonError CMoxQuilon::JoinNetworkInstitution(QuilonFeatureId feature, const std::string& activationCode) {
  CCustomParamList params = {{"originid", MoxDPGetHostId()}, {"practiceid", m_PraxisId}, {"netid", kNetId}};
  if (feature != eQlFeatureNone) params.emplace_back("featureid", FeatureName(feature));
  // An activation code switches the join to silent mode.
  if (!activationCode.empty()) params.insert(params.end(), {{"mode", "SILENT"}, {"activationCode", activationCode}});
  std::string uid, number, pin;
  SQuilonError error = SendFlat("joinNetworkInstitution", params, [&](auto& key, auto& value) {
    if (Is(key, "qlinstitutionuid")) return uid = value, true;
    if (Is(key, "qlinstitutionnumber")) return number = value, true;
    if (Is(key, "superpin")) return pin = value, true;
    return false;
  });
  if (!error.IsOK()) return error;
  // UID and number are taken only as a pair, and the PIN on its own. A failed join leaves all
  // three fields as they were.
  if (!uid.empty() && !number.empty()) m_InstitutionUID = uid, m_InstitutionNumber = number;
  if (!pin.empty()) m_SuperPIN = pin;
  return error;
}

SQuilonError CMoxQuilon::ActivateInstitution() {
  bool activated = false;
  SQuilonError error = SendFlat("activateInstitution", Head(true, true, false), [&](auto& key, auto& value) {
    return Is(key, "activated") ? (activated = IsTrue(value), true) : false;
  });
  // A zero code with this text makes IsOK false. A call the platform accepted but did not carry
  // out therefore still reads as failed.
  if (error.IsOK() && !activated) error.m_Text = "Die Aktivierung ist gescheitert!";
  return error;
}

SQuilonError CMoxQuilon::StartEsAdmin() {
  std::string url;
  SQuilonError error = SendFlat("getEsAdminUrl", Head(true, true, false), [&](auto& key, auto& value) {
    return Is(key, "adminurl") ? (url = value, true) : false;
  });
  if (!error.IsOK()) return error;
  // The same pattern applies here: an empty URL or a failed open keeps the code and sets a text,
  // which makes the result a failure.
  if (url.empty()) {
    error.m_Text = "Die Admin-URL konnte nicht bestimmt werden!";
  } else if (!compat::Shell().Execute("open", url, "", "")) {
    error.m_Text = support::Ansi("Fehler beim Öffnen der Admin-Konsole:\n\n") + url;
  }
  return error;
}

SQuilonError CMoxQuilon::ShowConsultationClient() {
  auto& state = State();
  // Held while sending, so that an early completion waits until the window is entered.
  std::lock_guard lock(state.mutex);
  // Only one consultation may be open at a time. A second call gets the busy error without sending
  // anything.
  if (state.consultationOpen) return SQuilonError::DocPortalError(kMoxDPBusy);
  std::string requestId;
  long rc = MoxDPCustomfunctionASync(kAddress, "showConsultationClient", Head(true, true, false),
                                     ConsultationClosed, &requestId);
  if (rc != 0) return SQuilonError::DocPortalError(rc);
  // The open flag is set even without a request id or a window. ConsultationClosed clears it when
  // the request completes.
  state.consultationOpen = true;
  if (!requestId.empty() && m_pMsgWnd) state.requestWindows[requestId] = m_pMsgWnd;
  return {};
}

SQuilonError CMoxQuilon::GetPendingConsultationRequestCount(int& count) {
  count = 0;
  return SendFlat("getPendingConsultationRequestCount", Head(true, true, false), [&](auto& key, auto& value) {
    if (!Is(key, "count")) return false;
    // A value that does not parse, or lies outside 0 to INT32_MAX, counts as 0.
    count = static_cast<int>(support::ParseInteger(value, 0, INT32_MAX).value_or(0));
    return true;
  });
}

SQuilonError CMoxQuilon::EditConfiguration() {
  // No completion callback is given, so the consultation open flag and the window map are not
  // involved.
  long rc = MoxDPCustomfunctionASync(kAddress, "editConfiguration", Head(true, true, false), nullptr, nullptr);
  return rc == 0 ? SQuilonError() : SQuilonError::DocPortalError(rc);
}
