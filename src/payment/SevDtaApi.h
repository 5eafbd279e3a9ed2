// The calling interface of the bank-data library "SEVDTA20.DLL" as CMoxKto
// calls it and as its stand-in (sim/sevdta) exports it. Results are the
// library's codes: 0 correct, 104 account number of wrong length, 201 bank
// code not in the directory, 202 bank code of wrong format, 211 account
// number fails its check-digit method, 212 the bank's check method is not
// supported (never "correct"), 301 IBAN invalid, 302 BIC not in the
// directory or not matching the IBAN, 401 IBAN not unambiguous. Texts are
// NUL-terminated, cut to the buffer, Latin-1, fields of the directory
// padded with blanks as the directory holds them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int SEVDTA_INIT(void);                       /* 0: ready */
typedef int SEVDTA_BLZSETPATH(const char* folder);   /* folder of the bank directory "blz.txt" */
typedef int SEVDTA_BLZGETINFO(const char* blz, char* name, int nameSize);
typedef int SEVDTA_BLZGETINFOEX(const char* blz, char* name, int nameSize, char* postcode, int postcodeSize,
                                char* place, int placeSize, char* bic, int bicSize);
typedef int SEVDTA_CHECKKONTONR(const char* blz, const char* account);
typedef int SEVDTA_CHECKIBAN(const char* iban);
typedef int SEVSEPA_CALCIBAN(const char* blz, const char* account, char* iban, int ibanSize);
typedef int SEVSEPA_IBANISVALID(const char* iban, const char* bic);
typedef int SEVSEPA_EXPECTEDBIC(const char* iban, char* bic, int bicSize);
typedef int SEVDTA_CLOSE(void);

#ifdef __cplusplus
}
#endif
