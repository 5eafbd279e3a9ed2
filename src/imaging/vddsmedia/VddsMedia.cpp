// CVddsMedia: the VDDS-media image archive program ("BVS_ARCHIV").
#include "moxfremd/VddsMedia.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "frame/WorkstationSwitch.h"
#include "host/KtFiles.h"
#include "host/audit/HandOff.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "imaging/vddsmedia/TransferFile.h"
#include "imaging/vddsmedia/VddsMmi.h"
#include "imaging/vddsmedia/diaWarten.h"
#include "moxfremd/FremdProg.h"
#include "support/Clock.h"
#include "support/Atoi.h"

namespace {

// -1 not read yet, 0 off, 1 on: read once per process (user-interface thread only).
int g_archivSwitch = -1;

constexpr const char* kNoName = "NO_NAME";
constexpr long kMaxPictures = 9999;
// The longest value read from a profile file (the buffer of the original reads, less its NUL).
constexpr std::size_t kMaxValue = 255;

// The fields of the patient block in file order.
std::string CVddsMedia::*const kBlock[] = {
    &CVddsMedia::m_PVS,         &CVddsMedia::m_BVS,          &CVddsMedia::m_PRXNR,           &CVddsMedia::m_PATID,
    &CVddsMedia::m_INSURANCEID, &CVddsMedia::m_MODELLNR,     &CVddsMedia::m_DOCTOR,          &CVddsMedia::m_LASTNAME,
    &CVddsMedia::m_FIRSTNAME,   &CVddsMedia::m_TITLE,        &CVddsMedia::m_NAMEADDON,       &CVddsMedia::m_BIRTHDAY,
    &CVddsMedia::m_SEX,         &CVddsMedia::m_SALUTATION,   &CVddsMedia::m_STREET,          &CVddsMedia::m_CITY,
    &CVddsMedia::m_ZIP,         &CVddsMedia::m_COUNTRY,      &CVddsMedia::m_ADDRADDON,       &CVddsMedia::m_EMPLOYER,
    &CVddsMedia::m_PROFESSION,  &CVddsMedia::m_HOMEPHONE,    &CVddsMedia::m_WORKPHONE,       &CVddsMedia::m_CELLULAR,
    &CVddsMedia::m_EMAIL,       &CVddsMedia::m_INSURANCESTATUS, &CVddsMedia::m_INSURANCE,    &CVddsMedia::m_INSURANCENUMBER,
    &CVddsMedia::m_POLICYNUMBER, &CVddsMedia::m_MAKEMMOS,    &CVddsMedia::m_DATE,            &CVddsMedia::m_READY,
    &CVddsMedia::m_ERRORLEVEL};
const char* const kBlockKeys[] = {
    "PVS",       "BVS",        "PRXNR",    "PATID",     "INSURANCEID", "MODELLNR",        "DOCTOR",    "LASTNAME",
    "FIRSTNAME", "TITLE",      "NAMEADDON", "BIRTHDAY", "SEX",         "SALUTATION",      "STREET",    "CITY",
    "ZIP",       "COUNTRY",    "ADDRADDON", "EMPLOYER", "PROFESSION",  "HOMEPHONE",       "WORKPHONE", "CELLULAR",
    "EMAIL",     "INSURANCESTATUS", "INSURANCE", "INSURANCENUMBER", "POLICYNUMBER", "MAKEMMOS", "DATE", "READY",
    "ERRORLEVEL"};
static_assert(std::size(kBlock) == 33 && std::size(kBlockKeys) == 33);

std::string Slot(const char* key, int n) { return key + std::to_string(n); }

void Flush(const std::string& file) { compat::WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str()); }

// "Mox_MM" + the time stamp + ".tmp" in the host's temp folder: the archive
// program must read it as a plain file, so it cannot live in the
// database-held data path. A name already taken gets a counter.
std::string NewTransferFileName() {
  std::string stamp = support::Now().Text();
  std::string name = GetMoxTempPath() + "Mox_MM" + stamp + ".tmp";
  for (int n = 1; FileExists(name); ++n) name = GetMoxTempPath() + "Mox_MM" + stamp + "_" + std::to_string(n) + ".tmp";
  return name;
}

}  // namespace

void CVddsMedia::ResetArchivSwitchCache() { g_archivSwitch = -1; }

CVddsMedia::CVddsMedia(compat::HWND parent) : m_parent(parent) {
  Reset();
  // GetSystemWindowsDirectory: the Windows directory of the root.
  m_iniFile = compat::WindowsDirectory();
  if (m_iniFile.empty() || m_iniFile.back() != '\\') m_iniFile += '\\';
  m_iniFile += imaging::kVddsMmiIni;
  InsertMox();
  m_archiv = HasArchiv();
}

CVddsMedia::~CVddsMedia() = default;

void CVddsMedia::Reset() {
  for (auto member : kBlock) this->*member = "";
  m_PVS = imaging::kVddsPvsId;
  m_READY = "0";
  m_ERRORLEVEL = "0";
}

std::string CVddsMedia::GetDatProfile(const std::string& file, const std::string& section, const std::string& key,
                                      const std::string& def) {
  char buffer[kMaxValue + 1];
  compat::GetPrivateProfileString(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer, file.c_str());
  return buffer;
}

std::string CVddsMedia::GetProfile(const std::string& section, const std::string& key, const std::string& def) {
  return GetDatProfile(m_iniFile, section, key, def);
}

void CVddsMedia::InsertMox() {
  // Two suite instances starting together must not both take a free slot:
  // the look-up and the write are one step under a machine-wide lock.
  compat::NamedLock lock("VDDS_MMI.INI registration");
  lock.Lock(std::chrono::seconds(10));
  const char* file = m_iniFile.c_str();
  if (GetProfile(imaging::kVddsPvsId, "NAME", kNoName) != kNoName) {
    compat::WritePrivateProfileString(imaging::kVddsPvsId, "VERSION_RZ_CLIENT", "1.3", file);
    Flush(m_iniFile);
    return;
  }
  for (int n = 1; n < 200; ++n) {
    std::string key = Slot("NAME", n);
    if (GetProfile("PVS", key, kNoName) != kNoName) continue;
    if (!compat::WritePrivateProfileString("PVS", key.c_str(), imaging::kVddsPvsId, file)) {
      HaltE("Achtung", "Eintrag in der VDDS_INI gescheitert", 0);
    } else {
      compat::WritePrivateProfileString(imaging::kVddsPvsId, "NAME", "Sarnode Mox", file);
      compat::WritePrivateProfileString(imaging::kVddsPvsId, "VERSION", "1.0", file);
      compat::WritePrivateProfileString(imaging::kVddsPvsId, "VERSION_RZ_CLIENT", "1.3", file);
    }
    Flush(m_iniFile);
    return;
  }
}

bool CVddsMedia::HasArchiv() {
  if (g_archivSwitch < 0) g_archivSwitch = frame::IsWorkstationSwitchOn("wstarcl") ? 1 : 0;
  if (g_archivSwitch == 1) return false;
  if (GetProfile("BVS_ARCHIV", "NAME", kNoName) == kNoName) return false;
  std::string limit = GetProfile("BVS_ARCHIV", "PVSLIMIT", imaging::kVddsPvsId);
  return limit == imaging::kVddsPvsId || limit.empty();
}

int CVddsMedia::TakePicture(bool select) {
  if (m_BVS.empty()) m_BVS = "BVS_ARCHIV";
  m_DATE = select ? "SELECT" : "NEW";
  m_MAKEMMOS = "1";
  return Call_MM_Results(true);
}

void CVddsMedia::ShowAll() {
  if (m_BVS.empty()) m_BVS = "BVS_ARCHIV";
  m_DATE.clear();
  m_MAKEMMOS.clear();
  Call_MM_Results(false);
}

int CVddsMedia::Call_MM_Results(bool withResults) {
  std::unique_ptr<CdiaWarten> dialog;
  if (withResults) dialog = std::make_unique<CdiaWarten>(m_parent, false);
  std::string transferFile;
  if (Call_MM(dialog.get(), transferFile) == 0) return -1;
  if (!withResults) return 0;  // the program still reads the file: it stays
  int result = Results(dialog.get(), transferFile);
  std::error_code ec;
  std::filesystem::remove(compat::MapPath(transferFile), ec);
  return result;
}

int CVddsMedia::Call_MM(CdiaWarten* dialog, std::string& transferFile) {
  transferFile = NewTransferFileName();
  std::string bvs = m_BVS;
  if (bvs.find("NAME") != std::string::npos) bvs = GetProfile("BVS", bvs, kNoName);
  const char* operation = m_DATE == "NEW" ? "take pictures" : m_DATE == "SELECT" ? "select pictures" : "show pictures";
  if (!host::audit::RecordHandOff({"VDDS-media " + bvs, operation, m_PATID,
                                   host::audit::kIdentity | host::audit::kAddress | host::audit::kInsurance}))
    return 0;
  const char* file = transferFile.c_str();
  for (size_t i = 0; i < std::size(kBlock); ++i) {
    const std::string& value = kBlock[i] == &CVddsMedia::m_BVS ? bvs : this->*kBlock[i];
    compat::WritePrivateProfileString("PATIENT", kBlockKeys[i], imaging::TransferValue(value).c_str(), file);
  }
  Flush(transferFile);
  if (dialog) dialog->m_file = transferFile;
  std::string command = GetProfile("BVS_ARCHIV", "PATDATIMPORT", kNoName);
  if (command != kNoName) command += " " + transferFile;
  return StartProgEx(command.c_str(), false);
}

int CVddsMedia::Results(CdiaWarten* dialog, const std::string& transferFile) {
  m_results.clear();
  if (dialog && dialog->DoModal() != compat::IDOK) return 0;  // ended by the user: no answer to read
  // The answer is read once; every value is then a look-up, so the cost
  // grows with the pictures, not with their square.
  const compat::profile::Snapshot answer(transferFile);
  // Values as GetDatProfile gives them: at most its buffer's 255 bytes.
  auto value = [&](const char* section, const char* key, const std::string& def) {
    return answer.ReadString(section, key, def).substr(0, kMaxValue);
  };
  if (value("PATIENT", "ERRORLEVEL", "1") != "0") return 0;
  // A count beyond any real answer is the program's fault; it must not keep
  // the user interface busy for hours.
  long count = std::min(static_cast<long>(support::Atoi(value("MMOS", "COUNT", "0"))), kMaxPictures);
  for (long n = 1; n <= count; ++n) {
    char section[32];
    std::snprintf(section, sizeof section, "MMO%li", n);
    CVddsMMO mmo;
    auto read = [&](const char* key, std::string& field) { field = value(section, key, field); };
    read("BVS", mmo.m_BVS);
    read("MMOID", mmo.m_MMOID);
    read("DATE", mmo.m_DATE);
    read("PATIMESTAMP", mmo.m_PATIMESTAMP);
    read("TYPE", mmo.m_TYPE);
    read("TYPENR", mmo.m_TYPENR);
    read("TEETH", mmo.m_TEETH);
    read("XRAYMS", mmo.m_XRAYMS);
    read("XRAYCURRENT", mmo.m_XRAYCURRENT);
    read("XRAYVOLTAGE", mmo.m_XRAYVOLTAGE);
    read("EXT", mmo.m_EXT);
    read("PAVSHORTREM", mmo.m_PAVSHORTREM);
    read("COMMENT", mmo.m_COMMENT);
    read("PREGNANCY", mmo.m_PREGNANCY);
    m_results.push_back(std::move(mmo));
  }
  return 0;
}

void CVddsMedia::ShowPicture(const char*, const char* picture) {
  std::string command = GetProfile("BVS_ARCHIV", "MMOVIEW", kNoName);
  if (command != kNoName) command += " " + std::string(picture ? picture : "");
  StartProgEx(command.c_str(), false);
}

void CVddsMedia::FillProgVector(std::vector<CVddsProgList>& programs) {
  for (int n = 1; n < 50; ++n) {
    std::string key = GetProfile("BVS", Slot("NAME", n), kNoName);
    if (key == kNoName) continue;
    programs.push_back(CVddsProgList{key, GetProfile(key, "NAME", kNoName)});
  }
}
