// The Bundesbank bank-code file reader on arbitrary bytes: it must not crash,
// and a file it takes must read again to the same directory (its Latin-1
// output is a file of its own kind), unless that output happens to be valid
// UTF-8 with high bytes, which the reader then takes for a UTF-8 copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "payment/BankFile.h"
#include "support/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = payment::ParseBankFile(std::string(reinterpret_cast<const char*>(data), size));
  if (!file) return 0;
  if (file->banks > file->records) std::abort();
  bool high = false;
  for (unsigned char c : file->latin1) high = high || c >= 0x80;
  if (high && support::IsValidUtf8(file->latin1)) return 0;
  auto again = payment::ParseBankFile(file->latin1);
  if (!again || again->latin1 != file->latin1 || again->records != file->records) std::abort();
  return 0;
}
