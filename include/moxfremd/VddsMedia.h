// VDDS-media: handing a patient to an imaging program registered in
// "VDDS_MMI.INI", and the wrapper of the practice's VDDS-media image archive
// program (section "BVS_ARCHIV"). Texts are CP1252; std::string stands in for
// the host's string class.
#pragma once
#include <string>
#include <vector>

#include "compat/Window.h"

extern "C" {

// Appends the key of every usable imaging program (an existing PatDatImport
// executable), in the order of section "BVS". The vector is not cleared.
void FindVDDSmedia(std::vector<std::string>& programs);

// Hands the patient to the imaging program and waits for its answer. True
// only when the program ran and answered ERRORLEVEL 0 (a non-number counts
// as 0). Failures show their message; ending the wait dialog gives false
// without one.
bool Pat2VDDSmedia(const char* patientNumber, const char* programKey);
}

// The "Name" of the program's section, else the program key itself.
// (C++ linkage: it returns a string object.)
std::string GetVDDSmediaName(const char* programKey);

// One registered imaging program.
class CVddsProgList {
 public:
  std::string m_Key;
  std::string m_Name;
};

// One picture description read back from an answer section "MMO<n>".
class CVddsMMO {
 public:
  std::string m_BVS;
  std::string m_MMOID = "-1";
  std::string m_DATE;
  std::string m_PATIMESTAMP;
  std::string m_TYPE = "-1";
  std::string m_TYPENR = "-1";
  std::string m_TEETH;
  std::string m_XRAYMS = "-1";
  std::string m_XRAYCURRENT = "-1";
  std::string m_XRAYVOLTAGE = "-1";
  std::string m_EXT = "-1";
  std::string m_PAVSHORTREM;
  std::string m_COMMENT;
  std::string m_PREGNANCY;
};

class CdiaWarten;

// The VDDS-media image archive program. The suite fills the patient block,
// then calls TakePicture, ShowAll or ShowPicture.
class CVddsMedia {
 public:
  // Registers the practice system in the registration file and finds out
  // whether a usable archive program is registered.
  explicit CVddsMedia(compat::HWND parent = nullptr);
  virtual ~CVddsMedia();
  CVddsMedia(const CVddsMedia& other) = default;
  CVddsMedia& operator=(const CVddsMedia& other) = default;

  bool IsArchivInstalled() const { return m_archiv; }
  // New pictures (select false) or a choice of existing ones (true); the
  // descriptions land in m_results. -1 when the program could not be
  // started, else 0 (also for an error answer, which leaves m_results empty).
  int TakePicture(bool select);
  // Opens the archive program on the patient; asks for nothing.
  void ShowAll();
  // Starts the archive program's viewer for one picture (first argument ignored).
  void ShowPicture(const char* ignored, const char* picture);
  // Appends (key, display name) of the programs NAME1..NAME49 of section "BVS".
  void FillProgVector(std::vector<CVddsProgList>& programs);

  // The registration file (Windows path).
  const std::string& RegistrationFile() const { return m_iniFile; }

  // Patient block, written in this order under keys of the same names.
  std::string m_PVS, m_BVS, m_PRXNR, m_PATID, m_INSURANCEID, m_MODELLNR, m_DOCTOR, m_LASTNAME, m_FIRSTNAME,
      m_TITLE, m_NAMEADDON, m_BIRTHDAY, m_SEX, m_SALUTATION, m_STREET, m_CITY, m_ZIP, m_COUNTRY, m_ADDRADDON,
      m_EMPLOYER, m_PROFESSION, m_HOMEPHONE, m_WORKPHONE, m_CELLULAR, m_EMAIL, m_INSURANCESTATUS, m_INSURANCE,
      m_INSURANCENUMBER, m_POLICYNUMBER, m_MAKEMMOS, m_DATE, m_READY, m_ERRORLEVEL;

  std::vector<CVddsMMO> m_results;

  // Process-wide cache of the workstation switch that hides the archive
  // program; tests reset it.
  static void ResetArchivSwitchCache();

 protected:
  void Reset();
  void InsertMox();
  bool HasArchiv();
  std::string GetProfile(const std::string& section, const std::string& key, const std::string& def);
  static std::string GetDatProfile(const std::string& file, const std::string& section, const std::string& key,
                                   const std::string& def);
  int Call_MM(CdiaWarten* dialog, std::string& transferFile);
  int Results(CdiaWarten* dialog, const std::string& transferFile);
  int Call_MM_Results(bool withResults);

 private:
  compat::HWND m_parent = nullptr;
  bool m_archiv = false;
  std::string m_iniFile;
};
