// The document archive program ("KELTO ARVELON"), driven through its
// automation interface "DORVAK.INTERFACE" (compat/Automation.h): logon, the
// patient's index fields, search, capture, filing documents with the
// practice's archive entries (CZArchiv), fetching documents, and taking newly
// archived documents over from the integration file (XMLArchivIntegrationFile.h).
// Every operation needs a connection; without one it does nothing and gives
// false or an empty text. A call that fails (also a program that died or
// does not answer) gives false. Not thread-safe. Texts are CP1252.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compat/Automation.h"
#include "compat/Window.h"
#include "host/dialog/WPFControls.h"
#include "host/dialog/WPFMoxDialog.h"
#include "moxfremd/XMLArchivIntegrationFile.h"

class CZPat;
class CZVDesc;
class CZMandant;
class CVddsMedia;
class CResourceMutex;

// A pending archive entry, taken over from the archive (AddBVS).
struct CBVSData {
  std::string m_Referenz;  // "%d/%d/%d": external archive id, document id, page
  std::string m_Kategorie, m_DocType, m_Zaehne, m_Belichtung, m_Strom, m_Spannung, m_Kommentar, m_Datum,
      m_Schwanger, m_Ordner;
};

// A document to file.
struct SAblageDocument {
  std::string m_Pfad;          // the file (Windows or native path)
  std::string m_Beschreibung;  // description (field 9; the entry keeps 50 characters)
  std::string m_Text1, m_Text2;  // further texts of the archive entry
};

// One document of a filing run that has its archive entry.
struct SAblageErgebnis {
  std::size_t m_Index = 0;   // in the documents given
  std::string m_LfdNr;       // the entry's running number ("%4d")
  std::string m_Referenz;    // "%d/%ld/%ld"
  bool m_bFrueher = false;   // the archive took it in an earlier run that was cut off
};
using AblageMeldung = std::function<void(const SAblageErgebnis&)>;

using ArchivFeldListe = std::vector<std::pair<int, std::string>>;

// The automation wrapper of the archive program, by method number.
class IDorvakInterface {
 public:
  virtual ~IDorvakInterface() = default;
  // Mode -1 by the workstation switch "wstarcl", 0 locally, 1 on the client
  // workstation (then methods 70 and 73 are called with true).
  virtual bool DoCreateDispatchMode(int mode);
  virtual bool DoCreateDispatch(bool client) { return DoCreateDispatchMode(client ? 1 : 0); }
  // The workstation text: workstation number and (with the flag) instance;
  // empty in a terminal-client session or with `empty`.
  virtual std::string GetWorkstation(bool withInstance, bool empty);

  bool IsConnected() const { return !m_disp.IsNull(); }
  bool IsClient() const { return m_bClient; }
  void Release() { m_disp.Release(); }

  // Typed calls: false / empty text / -1 when the call fails.
  bool CallBool(int id, std::vector<compat::Variant>& args);
  bool CallBool(int id, std::vector<compat::Variant>&& args = {}) { return CallBool(id, args); }
  std::string CallText(int id, std::vector<compat::Variant> args = {});
  int CallShort(int id, std::vector<compat::Variant> args = {});
  bool PutBool(int id, bool value);
  bool CallVoid(int id, std::vector<compat::Variant> args);
  // The message of the last failed call (UTF-8).
  const std::string& LastError() const { return m_lastError; }
  void SetCallTimeout(std::chrono::milliseconds t);

  // Integration-file paths: XML (true) or DAT, from the program or in the
  // exchange folder (made when missing).
  std::string GetIntegrationFilePath(bool xml, bool exchangeFolder);
  std::string ExchangeFolder();

 protected:
  compat::Dispatch m_disp;
  bool m_bClient = false;
  std::string m_lastError;
  std::chrono::milliseconds m_timeout = compat::kDefaultCallTimeout;
};

class IDorvakInterfaceEx1 : public IDorvakInterface {
 public:
  // Index field numbers the practice sets.
  enum IndexFeld {
    ArchivPatNr = 3, Name = 4, Vorname = 5, Strasse = 7, GebDatum = 8, Beschreibung = 9, DateiArt = 11,
    DokTyp = 12, Kennung = 13, Geschlecht = 50, Ordner = 80
  };
};
class IDorvakInterfaceEx : public IDorvakInterfaceEx1 {};

class CMoxArchiv {
 public:
  enum DatenQuelle { worklist = 0, emailimport = 1, faximport = 2, dateiimport = 3 };
  enum RechercheTyp { NurPatNr = 0, MitName = 1, Alles = 2 };

  // Creates the VDDS-media object when asked; unless told not to, logs on
  // silently (hidden when `hide`).
  CMoxArchiv(compat::HWND owner = nullptr, bool vddsMedia = false, bool hide = false, bool noLogon = false);
  virtual ~CMoxArchiv();
  CMoxArchiv(const CMoxArchiv&) = delete;
  CMoxArchiv& operator=(const CMoxArchiv&) = delete;

  bool IsLoggedOn() const { return m_bAngemeldet; }
  IDorvakInterfaceEx& Interface() { return m_disp; }

  bool ArchivAnmeldung(bool silent, bool hide);
  bool LstArchivAnmeldung(bool evenWithVddsMedia = false);
  static bool ArchivInRegistry();

  bool Recherche();
  bool Erfassen();
  bool ErfasseDatenQuelle(DatenQuelle source);
  bool WaitAuswahl(const std::string& integrationFile, short& count);
  bool WaitAufnahme();

  // Fills the patient's fields; the archive patient number ("" on failure).
  std::string ArchivSetzeDaten(const CZPat& patient, RechercheTyp typ, int archivId);
  bool DoFuelleIndexFeld(int field, const std::string& value);
  bool LstSetzeDaten(const CZPat& patient, int archivId, const ArchivFeldListe& extra = {});
  bool TransferMasterData(const CZPat& patient);
  bool ShowArchivXray(const CZPat& patient, const ArchivFeldListe& extra = {});
  bool ShowArchivXray2(const CZPat& patient, const ArchivFeldListe& extra = {});
  bool LstRecherche(const std::string& patNr, const std::string& entryKey, const CZPat& patient,
                    const std::string& selector, const ArchivFeldListe& extra = {});
  bool SuchArchiv(const CZPat& patient, std::vector<CBVSData>& result);

  // Files the documents for the patient (see the source for the steps);
  // `report` hears of each document as soon as its entry is written. A run
  // cut off part-way is continued by the next one with the same documents
  // (archive/AblageJournal.h): what the archive took already is not filed
  // again but reported with m_bFrueher. False on the first failure
  // (LastError says why); the documents before it keep their entries.
  bool AblageDocument(compat::HWND owner, const std::string& patNr, const std::vector<SAblageDocument>& docs,
                      const std::string& folder, int docType, bool silent, const AblageMeldung& report = {});
  bool GetOrdner(const CZPat& patient, int archivId, std::set<std::string>& folders);

  // Fetches the entry's document into files named from `outBase`: one TIFF
  // (outBase + ".tif") or bitmap pages (outBase + "00.bmp", ...).
  bool LoadDocument(const std::string& patNr, const std::string& entryKey, const std::string& outBase,
                    bool asTiff, std::vector<std::string>& files);
  bool DoLoadDocument(int archivId, long diskId, long fileId, const std::string& archivPatNr,
                      const std::string& outBase, bool asTiff, std::vector<std::string>& files);

  // A preview of the entry's document: its first page, exported by the
  // archive as a bitmap, scaled into width x height (support/Bitmap.h).
  // False, with an empty picture, when the entry names no document or the
  // archive cannot export it; nothing is shown to the user.
  bool GetPreview(const std::string& patNr, const std::string& entryKey, int width, int height,
                  support::Bitmap& preview);

  std::string GetXMLIntegrationFile(bool exchangeFolder = false);
  std::string GetDATIntegrationFile(bool exchangeFolder = false);
  // Where the archive's DICOM interface reports new images, as the program
  // says (method 72 on the client workstation, else 71, with the practice's
  // archive id). The program writes no DICOM file into the exchange folder,
  // so the flag names the same file.
  std::string GetDICOMIntegrationFile(bool exchangeFolder = false);
  // Collects the patient's documents of the integration file as pending
  // entries (MMOIVector). Unless collectOnly, writes them as the patient's
  // archive entries and removes from the file only those that were written:
  // then the pending entries are those taken over, and the result is false
  // (LastError says why) also when one could not be written or the file
  // could not be saved. Otherwise false only when the file cannot be read.
  bool HoleEintraegeXML(const std::string& file, const std::string& patNr, const std::string& archivPatNr,
                        const std::string& category, bool collectOnly);
  bool GetPats(bool dicom, std::vector<long>& patientIds);
  bool DeleteXMLIntegrationFileEntries(const std::vector<SIntegrationFileEntry>& entries);
  // Writes the pending entries as archive entries of the patient; the number
  // written. `stored` (optional) gets one flag per entry: written or not.
  int Neuaufnahme2DB(const std::vector<CBVSData>& entries, const std::string& patNr, std::vector<bool>* stored = nullptr);
  void AddBVS(const SXMLArchivPatient& patient, const SXMLArchivDocument& document, const std::string& folder,
              std::vector<CBVSData>& entries);

  bool ArchivGetId(const std::string& patNr, const std::string& entryKey, int& archivId, long& diskId,
                   long& fileId, std::string& reference);

  // Capture through VDDS-media (when built with VDDS-media; without, these
  // do nothing and give false). MMSetzeDaten fills the VDDS-media object's
  // patient block from the patient's records; a given insurance replaces the
  // current one, a given practice owner sets PRXNR, and `program` (a program
  // key or a line name of section "BVS"; empty: the archive program) sets BVS.
  bool MMSetzeDaten(const CZPat& patient, const CZVDesc* insurance, const CZMandant* owner,
                    const std::string& program);
  // Sets the data, takes new pictures, writes them as archive entries of the
  // patient and removes from the integration file those that were written
  // (one not written stays there, with the message "Fehler beim Speichern
  // der Archivdaten!"). False when the program could not be started or the
  // patient's data could not be set.
  bool MMNeuaufnahme(const CZPat& patient, const CZVDesc* insurance = nullptr, const CZMandant* owner = nullptr,
                     const std::string& program = {});
  // Opens the VDDS-media archive on the patient set by MMSetzeDaten.
  bool MMShowAll();
  // The pending entries of this object, or (vddsMedia) the pictures the
  // VDDS-media object collected last, as pending entries.
  std::vector<CBVSData> MMOIVector(bool vddsMedia = false) const;

  // The wait between polls of WaitAuswahl and WaitAufnahme (2000 ms).
  void SetPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }

  // Why the last AblageDocument or HoleEintraegeXML failed (UTF-8), else
  // the message of the last failed call of the archive program.
  std::string LastError() const { return m_lastError.empty() ? m_disp.LastError() : m_lastError; }

  // The most bitmap pages DoLoadDocument fetches; a document the archive
  // says has more is refused rather than fetched in part.
  static constexpr int kMaxExportPages = 9999;

 protected:
  bool Connected() const { return m_disp.IsConnected(); }
  void Fehler(int code, const std::string& where, bool silent);
  bool Poll(int method, short* count);
  bool UseNewMethods() const;
  bool ImportDocument(const std::string& path, long& diskId, long& fileId, int& archivId);
  // Method 18 writes the hits of the last search into the exchange folder's
  // XML integration file, which is then read.
  bool LeseAuswahl(CXMLArchivIntegrationFile& xml);
  // A document of the patient that the archive holds under this
  // description and folder, that the practice has no entry of and that
  // `claimed` does not name: what an import cut off before its answer may
  // have left. The last such one of the search, or false.
  bool FindeUnbekanntes(const std::string& patNr, const std::string& archivPatNr, const SAblageDocument& doc,
                        const std::string& folder, const std::function<bool(int, long, long)>& claimed,
                        int& archivId, long& diskId, long& fileId);
  bool Fail(const std::string& message);
  // The program version from method 15, "major.minor.build"; "" on failure.
  std::string ProgrammVersion();

  compat::HWND m_owner = nullptr;
  IDorvakInterfaceEx m_disp;
  bool m_bAngemeldet = false;
  std::unique_ptr<CVddsMedia> m_vdds;
  std::unique_ptr<CResourceMutex> m_lock;
  std::vector<CBVSData> m_bvs;
  std::chrono::milliseconds m_pollInterval{2000};
  std::string m_lastError;
};

// The folder and document-type selection of filing (markup
// "moxfremd/diaLogDocType"): the folder combo box "KTLCOMBO_FOLDER" and the
// type list "KTLLISTBOXX1" (number, text; row data = number). A double click
// on a row ("OnDblClick") acts as OK.
class CdiaLogDocType : public CWPFMoxDialog {
 public:
  CdiaLogDocType(const CZPat& patient, CMoxArchiv& archiv, compat::HWND owner);
  bool OnInitDialog() override;
  bool OnSave() override;

  std::string m_Ordner;  // preset and result
  int m_DocType = -1;    // preset and result (-1 = none)

  CWPFComboBox& Folders() { return m_folder; }
  CWPFMatrixBase& Types() { return m_types; }

 private:
  const CZPat& m_patient;
  CMoxArchiv& m_archiv;
  CWPFComboBox m_folder;
  CWPFMatrixBase m_types;
};

// Field 11 of a filed file: "6" for a name ending in ".pdf" (any case), else "7".
std::string ArchivDateiArt(const std::string& path);

// Product versions compared part by part as integers ("5.10" is newer
// than "5.2"; missing parts count as 0).
bool ArchivVersionAtLeast(const std::string& version, const std::string& minimum);

// The document type's text (1..31, field 12); "" for 0 or out of range.
std::string ArchivDocTypeText(int type);

extern "C" {
// Logs on and opens the archive's search.
bool ZeigeArchiv(compat::HWND owner);
}
