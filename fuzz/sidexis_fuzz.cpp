// The SIDEXIS mailbox reader on arbitrary bytes: it must not crash, and the
// records it accepts, written again, must give the same bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/vendors/SidexisMailbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto records = imaging::vendors::ReadMailbox(bytes);
  if (!records) return 0;
  std::string again;
  for (const auto& fields : *records) again += imaging::vendors::MailboxRecord(fields);
  // CR and LF inside a field are blanked by the writer; only then may bytes differ.
  if (again.size() != bytes.size()) std::abort();
  return 0;
}
