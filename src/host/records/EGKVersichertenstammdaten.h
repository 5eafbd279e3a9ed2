// Insured master data read from the electronic health card, as an insurance
// descriptor (CZVDesc::m_EGKDaten) keeps them.
//
// Stored text: one line per field, "Name=Value", lines ending in "\n" (a
// "\r" before it is ignored); in values "\" is written "\\", a line feed
// "\n" and a carriage return "\r". Fields left empty may be left out;
// unknown names are skipped, so later fields do not break older readers.
#pragma once
#include <string>

struct SEGKVersichertenstammdaten {
  std::string m_Versicherten_ID;          // insured person's identifier (10 characters)
  std::string m_Geburtsdatum;             // "YYYYMMDD"
  std::string m_Vorname;
  std::string m_Nachname;
  std::string m_Geschlecht;               // "M", "W", "D", "X"
  std::string m_Vorsatzwort;
  std::string m_Namenszusatz;
  std::string m_Titel;
  std::string m_Strasse;
  std::string m_Hausnummer;
  std::string m_Anschriftenzusatz;
  std::string m_Postleitzahl;
  std::string m_Ort;
  std::string m_Wohnsitzlaendercode;
  std::string m_Postfach;
  std::string m_PostfachPLZ;
  std::string m_PostfachOrt;
  std::string m_PostfachLaendercode;
  std::string m_Kostentraegerkennung;     // insurer's institution code (IK)
  std::string m_Kostentraegername;
  std::string m_Versichertenart;
  std::string m_BesonderePersonengruppe;
  std::string m_DMP_Kennzeichnung;
  std::string m_Beginn;                   // insurance cover from, "YYYYMMDD"
  std::string m_Ende;                     // insurance cover to, "YYYYMMDD"

  bool operator==(const SEGKVersichertenstammdaten&) const = default;
};

// Decodes the stored text. False, leaving out unchanged, for an empty text
// or a line without "=" or with a broken escape.
bool StringToEGKVersichertenstammdaten(const std::string& text, SEGKVersichertenstammdaten& out);
// Encodes every non-empty field in the order above.
std::string EGKVersichertenstammdatenToString(const SEGKVersichertenstammdaten& data);
