// CMoxQuilon: names and ids of the status images.
#include "moxfremd/MoxQuilon.h"

namespace {

// Registered and submitted share the yellow images.
bool Yellow(QuilonNetworkStatus s) { return s == eQlRegistered || s == eQlSubmitted; }

}  // namespace

const char* CMoxQuilon::GetStatusImage(QuilonNetworkStatus s, bool small) {
  // Pending requests has one image name for both sizes.
  if (s == eQlJoinedWithRequests) return "EservNot16";
  if (s == eQlJoined) return small ? "EservGruen16" : "EservGruen";
  if (Yellow(s)) return small ? "EservGelb16" : "EservGelb";
  return small ? "EservGrau16" : "EservGrau";
}

int CMoxQuilon::GetStatusBitmap(QuilonNetworkStatus s, bool small) {
  // The bitmap ids follow the same four-way choice as GetStatusImage.
  if (s == eQlJoinedWithRequests) return small ? 660 : 656;
  if (s == eQlJoined) return small ? 659 : 650;
  if (Yellow(s)) return small ? 658 : 649;
  return small ? 657 : 509;
}

const char* CMoxQuilon::GetStatusRImage(QuilonNetworkStatus s) {
  // The R, C and O variants have no pending-requests case. eQlJoinedWithRequests is not eQlJoined,
  // so it falls to grey here and to the IA images below.
  if (s == eQlJoined) return "EservGruenR";
  return Yellow(s) ? "EservGelbR" : "EservGrauR";
}

int CMoxQuilon::GetStatusRBitmap(QuilonNetworkStatus s) {
  if (s == eQlJoined) return 698;
  return Yellow(s) ? 696 : 697;
}

const char* CMoxQuilon::GetStatusCImage(QuilonNetworkStatus s) { return s == eQlJoined ? "Tavro32" : "Tavro32IA"; }
int CMoxQuilon::GetStatusCBitmap(QuilonNetworkStatus s) { return s == eQlJoined ? 706 : 707; }
const char* CMoxQuilon::GetStatusOImage(QuilonNetworkStatus s) {
  return s == eQlJoined ? "devuvivuve32" : "devuvivuve32IA";
}
int CMoxQuilon::GetStatusOBitmap(QuilonNetworkStatus s) { return s == eQlJoined ? 716 : 717; }
