// mox-sidexis: a simulated SIDEXIS. It stands for the outside program, so it
// reads the mailbox with its own small code.
//
//   mox-sidexis MAILBOX [LOG]
//
// Reads the records of the mailbox file (native path): two bytes of length
// (little-endian, the whole record), fields each closed by a NUL, CR LF.
// Prints one line per record, "record N:" and the fields in UTF-8 separated
// by " | ", to LOG (appended) or standard output. A record whose length does
// not match ends the reading with a "refused:" line and exit status 1; the
// mailbox is then left as it is. When every record was read they are
// processed: appended to MAILBOX.done, and the mailbox is emptied.
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Code page 850 to UTF-8 (the mailbox's texts).
std::string FromOem(const std::string& oem) {
  iconv_t cd = iconv_open("UTF-8", "CP850");
  if (cd == reinterpret_cast<iconv_t>(-1)) return oem;
  std::string out(oem.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(oem.data());
  size_t inLeft = oem.size();
  char* to = out.data();
  size_t toLeft = out.size();
  iconv(cd, &in, &inLeft, &to, &toLeft);
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return out;
}

// Reads records from `bytes`; false (with the reason) at the first bad one.
bool ReadRecords(const std::string& bytes, std::vector<std::vector<std::string>>& records, std::string& reason) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 2) {
      reason = "record " + std::to_string(records.size() + 1) + ": a length needs two bytes";
      return false;
    }
    size_t length = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    bool fits = length >= 5 && at + length <= bytes.size() && bytes[at + length - 3] == '\0' &&
                bytes[at + length - 2] == '\r' && bytes[at + length - 1] == '\n';
    if (!fits) {
      reason = "record " + std::to_string(records.size() + 1) + " at byte " + std::to_string(at) + ": length " +
               std::to_string(length) + " does not match";
      return false;
    }
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = at + 2; i < at + length - 2; ++i) {
      if (bytes[i] == '\0') {
        fields.push_back(field);
        field.clear();
      } else {
        field += bytes[i];
      }
    }
    records.push_back(fields);
    at += length;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: mox-sidexis MAILBOX [LOG]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();

  std::ofstream logFile;
  if (argc > 2) logFile.open(argv[2], std::ios::app | std::ios::binary);
  std::ostream& out = argc > 2 ? logFile : std::cout;

  std::vector<std::vector<std::string>> records;
  std::string reason;
  bool ok = ReadRecords(bytes, records, reason);
  for (size_t r = 0; r < records.size(); ++r) {
    out << "record " << r + 1 << ":";
    for (size_t f = 0; f < records[r].size(); ++f) out << (f ? " | " : " ") << FromOem(records[r][f]);
    out << '\n';
  }
  if (!ok) {
    out << "refused: " << reason << '\n';
    return 1;
  }
  std::ofstream(std::string(argv[1]) + ".done", std::ios::binary | std::ios::app) << bytes;
  std::ofstream(argv[1], std::ios::binary | std::ios::trunc);
  return 0;
}
