// Pools: CZParPool (parameters, per-workstation switches), CZProgPool (permissions).
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"

// Parameter pool entry: group ("%3d"), key, value.
class CZParPool : public CKtRSet {
 public:
  explicit CZParPool(CKtDatabase& db = dbDatabase);
  // The group as stored: "%3d" ("  0" for group 0).
  static std::string FormatGruppe(int group);
  // Stores the value (insert, or update of an existing entry). False when
  // it could not be stored; the stored value is then unchanged.
  bool StoreParam(int group, const std::string& key, const std::string& value);
  // True when an entry exists; value is set then, else left unchanged.
  bool RestoreParam(int group, const std::string& key, std::string& value);
  // True when no entry remains (deleted, or there was none).
  bool DeleteParam(int group, const std::string& key);
  // Every entry (any group) whose key begins with part, in key order.
  int GetByTeilKuerzel(const std::string& part);

  std::string m_Gruppe;
  std::string m_Kuerzel;
  std::string m_Wert;

  static const KtTable& Description();
};

// Program permission: program function, user, level.
class CZProgPool : public CKtRSet {
 public:
  explicit CZProgPool(CKtDatabase& db = dbDatabase);
  // True when the user holds the program function at the level or higher.
  // A user without an entry holds no permission.
  bool GetPermission(long program, const std::string& user, long level);
  // Grants (or with level 0 keeps an entry of level 0) and stores it.
  bool SetPermission(long program, const std::string& user, long level);

  long m_ProgNr = 0;
  std::string m_Benutzer;
  long m_Stufe = 0;

  static const KtTable& Description();
};
