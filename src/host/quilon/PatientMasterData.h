// The patient's master data as the platform knows it (SPatientMasterData),
// filled by the relay from the suite's patient, address and insurance records.
#pragma once
#include <string>

class CZPat;
class CZAdr;
class CZVDesc;

struct SPatientMasterData {
  std::string m_QlPatientUid, m_QlPatientNumber;
  std::string m_FirstName, m_LastName, m_NameAffix, m_NameSuffix, m_DayOfBirth, m_Title;
  std::string m_StreetAndStreetNumber, m_StreetName, m_StreetFlatNumber, m_PostalCode, m_City, m_CountryCode;
  std::string m_State, m_AddressEnhancement, m_FormOfAddress, m_Nationality, m_Sex;
  std::string m_EmailAddress, m_PhoneNumber, m_MobileNumber, m_PhoneOffice, m_FaxNumber;
  std::string m_InsurantId, m_InsuranceCompanyId, m_InsuranceCompanyName, m_InsurantType, m_KindOfInsurance;
  std::string m_RegionalUniqueInsurantNumber;
  std::string m_PatientId;  // the patient's number in the suite (also sent as "patientAisNumber")
  std::string m_Deceased = "false";
  std::string m_NotificationCode;  // one character: "4" e-mail, "5"/"6" SMS
  std::string m_InsurantCardStatus, m_InsurantCardStatusTS;
};

// Fills `data` from the records; the insurance counts only when it is valid
// on `today` ("YYYYMMDD"). `reserved` is 1. 0, or kMoxDPBadArgument without
// a patient number.
long MoxDPGetPatientMasterData(const CZPat& pat, const CZAdr& adr, const CZVDesc& insurance, const std::string& today,
                               SPatientMasterData& data, int reserved);
