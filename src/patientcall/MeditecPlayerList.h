// The list of waiting-room players, kept in the parameter pool (group 5).
// Every entry is three parameters keyed "mdtc" + scope + index ("%3d") + one
// letter: "n" name, "l" location, "k" key. Indexes run from 0 to 999; the
// first index whose three parameters are all empty (or missing) ends the list.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "support/Result.h"

namespace patientcall {

inline constexpr int kPlayerGroup = 5;
inline constexpr int kMaxPlayerIndex = 999;

struct SMeditecPlayer {
  std::string name;
  std::string location;
  std::string key;
  int index = -1;  // the stored index; -1 for a row not stored yet

  bool AllEmpty() const { return name.empty() && location.empty() && key.empty(); }
  bool Complete() const { return !name.empty() && !location.empty() && !key.empty(); }
};

// "mdtc" + scope + "%3d" index + letter ('n', 'l' or 'k').
std::string PlayerParamKey(const std::string& scope, int index, char letter);

// The entries in index order (none when the list cannot be read). With
// `completeOnly`, entries missing one of the three texts are skipped and
// reading goes on with the next index.
std::vector<SMeditecPlayer> ReadPlayerList(const std::string& scope, bool completeOnly);

// The entry stored at `index` (texts empty where nothing is stored).
SMeditecPlayer ReadPlayer(const std::string& scope, int index);

// Replaces the stored list by `players`, stored under 0, 1, 2, ... in the
// given order, in one transaction: on failure the old list stays whole.
// Every stored entry of the scope is removed first (also entries behind a
// gap, which would otherwise come back under a later save), and rows with
// all three texts empty are left out (such a row would end the list and hide
// every row behind it).
support::Status WritePlayerList(const std::string& scope, const std::vector<SMeditecPlayer>& players);

// Changes the list in one write transaction: `change` gets the list as
// stored (read inside the transaction, so no other writer's change falls
// between the read and the write) and edits it; the result is stored as
// WritePlayerList stores. An error of `change` stores nothing.
using PlayerListChange = std::function<support::Status(std::vector<SMeditecPlayer>&)>;
support::Status UpdatePlayerList(const std::string& scope, const PlayerListChange& change);

// Replaces the entry at `index`, or appends it when `index` is the list's
// length (InvalidArgument beyond: a gap).
support::Status SetPlayer(const std::string& scope, int index, const SMeditecPlayer& player);
// Removes the entry at `index` (NotFound when there is none); the entries
// behind it move up.
support::Status DeletePlayer(const std::string& scope, int index);

}  // namespace patientcall
