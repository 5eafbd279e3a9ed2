// The calling interface of the two payment-terminal libraries, as this
// library calls them and as the terminal stand-ins (sim/payterminal) export
// them. Plain C functions with C types only, so either side may be built
// on its own.
//
// Results of the older library and its protocol functions: 1 success, 0 a
// system error (its number in *systemError), anything else a terminal error
// code whose text the protocol's error function gives. Texts are CP1252.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* ---- "MKL32.dll", the newer interface ------------------------------------
   Mkl32_Exec runs a command ("IPO" pay, "IST" cancel, "IKS" end-of-day
   closing) and returns 1 on success, 0 on failure; `message` (messageSize
   bytes, NUL-terminated) receives the terminal's text either way (empty on
   success), *receipt the receipt number of a booking. `extra` is passed
   through to the terminal. */
typedef int MKL32_EXEC(const char* command, long amount, long receiptIn, long extra, long* receipt,
                       char* message, int messageSize);
typedef int MKL32_RELEASE(void);
typedef int MKL32_CONFIGDIALOG(void);
/* The workstation's settings in this order; 1 accepted, 0 refused (the
   reason in `message`). */
typedef int MKL32_SETCONFIGFROMEXTERN(int kind, const char* kennwort, int flagMB, int timeout3, int timeout4,
                                      int value2b, int value2s, const char* text3a, int value3p,
                                      char* message, int messageSize);
/* Parameter 0: protocol; 4: protocol variant; 91: non-zero when this
   library cannot be used on the workstation. */
typedef int MKL32_GETCONFIGPARAMETER(int number);

/* ---- "MKL.DLL", the older interface --------------------------------------
   ReadCard waits for a girocard (the named event lets the keyboard end the
   wait) and writes bank code, account number and the card's numeric country
   code, each NUL-terminated. */
typedef int MKL_READCARD(char* bankCode, int bankCodeSize, char* account, int accountSize, char* country,
                         int countrySize, const char* keyboardEvent, int* systemError);
typedef int MKL_SETTIMEOUT(int seconds);
/* Error texts: writes the text of `code` when it fits into `size` bytes and
   returns the size it needs (with its NUL). */
typedef int MKL_GETERROR(int code, char* buffer, int size);

/* The protocol objects TThales, CZVT and TCASH: each exports
   <Class>_Create, _Destroy, _Login, _Pay, _Storno, _Kassenschnitt and its
   log-off (_Logoff; TCASH_Logout). TCASH_GetErrorRecord splits a TCASH
   error into its terminal and its library part. */
typedef void* MKL_CREATE(void);
typedef void MKL_DESTROY(void* object);
typedef int MKL_LOGIN(void* object, const char* kennwort, int flagMB, int timeout3, int timeout4, int value2b,
                      int value2s, const char* text3a, int value3p, int* systemError);
typedef int MKL_PAY(void* object, long amount, long extra, long* receipt, int* systemError);
typedef int MKL_STORNO(void* object, long amount, long receipt, int* systemError);
typedef int MKL_KASSENSCHNITT(void* object, int* systemError);
typedef int MKL_LOGOFF(void* object, int* systemError);
typedef void MKL_TCASHERRORRECORD(void* object, int* terminalPart, int* libraryPart);

#ifdef __cplusplus
}
#endif
