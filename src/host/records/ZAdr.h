// Addresses: the fields every address carries (SAdrFields, shared with the
// composite records CZPatAdr, CZPersonalAdr, CZMandantAdr) and CZAdr.
#pragma once
#include <string>
#include <vector>

#include "host/records/KtRSet.h"

struct SAdrFields {
  std::string m_Name;
  std::string m_Vorname;
  std::string m_Titel;
  std::string m_NamensVorsatz;
  std::string m_NamensZusatz;
  std::string m_Anrede;
  std::string m_Geschlecht;
  std::string m_GebDatum;
  std::string m_Strasse;
  std::string m_PLZ;
  std::string m_Ort;
  std::string m_Land;
  std::string m_Postfach;
  std::string m_Beruf;
  std::string m_Name2;
  std::string m_TelPrivat;
  std::string m_TelGeschaeft;
  std::string m_TelMobil;
  std::string m_Fax;
  std::string m_EMail;
  std::string m_Bemerkung;
  std::string m_Nationalitaet;  // nationality as an ISO country code ("DE")
  std::string m_Bundesland;     // federal state
  std::string m_Adresszusatz;   // address enhancement ("Hinterhaus", "c/o ...")

  // Telephone number by slot (0 private, 1 business, 2 mobile, 3 fax),
  // normalised by NormalizeRufNummer; empty for another slot.
  std::string GetRufNummer(int which) const;
  // Blanks and the separators / - ( ) . removed; digits and a leading "+"
  // kept; anything else (notes such as "abends") cuts the number there.
  static std::string NormalizeRufNummer(const std::string& number);
  // The e-mail address without surrounding blanks.
  std::string GetEMail() const;
  // Full name, parts that are empty left out, single blanks between:
  //   form 0: title, first name, name prefix, surname  ("Dr. Anna von Berg")
  //   form 1: surname, name prefix, ", " first name    ("Berg von, Anna")
  //   form 2: salutation, title, first name, prefix, surname
  std::string MakeFullName(int form) const;
};

template <class R>
void AddAdrFields(std::vector<KtField>& fields, int part) {
  for (const KtField& f : {
           KT_TEXT(R, Name, part),
           KT_TEXT(R, Vorname, part),
           KT_TEXT(R, Titel, part),
           KT_TEXT(R, NamensVorsatz, part),
           KT_TEXT(R, NamensZusatz, part),
           KT_TEXT(R, Anrede, part),
           KT_TEXT(R, Geschlecht, part),
           KT_TEXT(R, GebDatum, part),
           KT_TEXT(R, Strasse, part),
           KT_TEXT(R, PLZ, part),
           KT_TEXT(R, Ort, part),
           KT_TEXT(R, Land, part),
           KT_TEXT(R, Postfach, part),
           KT_TEXT(R, Beruf, part),
           KT_TEXT(R, Name2, part),
           KT_TEXT(R, TelPrivat, part),
           KT_TEXT(R, TelGeschaeft, part),
           KT_TEXT(R, TelMobil, part),
           KT_TEXT(R, Fax, part),
           KT_TEXT(R, EMail, part),
           KT_TEXT(R, Bemerkung, part),
           KT_TEXT(R, Nationalitaet, part),
           KT_TEXT(R, Bundesland, part),
           KT_TEXT(R, Adresszusatz, part)})
    fields.push_back(f);
}

// Address (patients, staff, mandants, employers, banks).
class CZAdr : public CKtRSet, public SAdrFields {
 public:
  explicit CZAdr(CKtDatabase& db = dbDatabase);

  std::string m_AdrNr;

  static const KtTable& Description();
};
