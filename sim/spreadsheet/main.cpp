// mox-spreadsheet -Embedding --automation-socket PATH
// The spreadsheet program behind "Excel.Application": an automation server
// (Objects.h) whose workbooks are written as real .xlsx files
// (libxlsxwriter) when they are shown, saved or closed, and when the program
// ends with its last client. Paths are Windows paths of the workstation root
// (MOXFREMD_ROOT). MOXSHEET_DIE_AT=MEMBER:N ends the program abruptly at the
// Nth call of MEMBER.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Objects.h"

int main(int argc, char** argv) {
  auto socket = compat::automation::AutomationSocketArgument(argc, argv);
  if (!socket) {
    std::fprintf(stderr, "usage: mox-spreadsheet -Embedding --automation-socket PATH\n");
    return 2;
  }
  if (const char* die = std::getenv("MOXSHEET_DIE_AT")) sheet::DieAtMember(die);
  std::vector<std::shared_ptr<sheet::Book>> books;
  compat::automation::AutomationServer server([&books] {
    books.push_back(std::make_shared<sheet::Book>());
    return sheet::MakeApplication(books.back());
  });
  int rc = server.Run({*socket});
  for (const auto& book : books)
    if (std::string error = sheet::SaveBook(*book); !error.empty()) {
      std::fprintf(stderr, "mox-spreadsheet: %s\n", error.c_str());
      rc = 1;
    }
  return rc;
}
