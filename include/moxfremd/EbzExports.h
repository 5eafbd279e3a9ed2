// The exports the telematics module calls when the outcome of a KIM
// transmission arrives. Texts are CP1252; the application number is the
// 30-character number of CEplanAntrag.
#pragma once
#include <string>

// Unmangled names as the module looks them up, returning the host's string
// by value as the suite's exports do; both sides are C++.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" {

// Delivery notice: the plan's status becomes "delivered" (not for plan
// "999"); unless quiet, the message "KIM" / "Zustellung erfolgt, ...".
// True; false (nothing changed) when the number is no application number.
bool EBZVersandErfolgt(const char* antrag, bool quiet);

// Transport or processing error, with the error document's text when
// `withDocument`. The patient number, empty when the message cannot be
// assigned to an application. `reserved` is not read.
std::string EBZVersandFehler(const char* reserved, const char* antrag, const char* document, bool withDocument);

// The insurer's answer document: stored, recorded in the plan's history,
// the plan module opened. The patient number, empty when the number is no
// application number. `reserved` is not read.
std::string EBZAntwortErhalten(const char* reserved, const char* antrag, const char* document);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
