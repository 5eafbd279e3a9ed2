// Demos and information pages: RunPPTDemo, RunMediservDemo, ShowInfoseiten,
// GetLstWerbeData.
#include "compat/CommandLine.h"
#include "compat/ModuleState.h"
#include "frame/FremdProg.h"
#include "host/ExportGuard.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "launch/LaunchHelpers.h"
#include "moxfremd/Documents.h"
#include "moxfremd/FremdProg.h"
#include "moxfremd/SidePrograms.h"
#include "support/CodePage.h"

namespace {

// Only the text side is lowered, so the suffix must be given in lower case; e.g. "Demo.PDF"
// matches ".pdf".
bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const std::string s = suffix;
  if (text.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - s.size() + i])) != s[i]) return false;
  return true;
}

}  // namespace

bool RunPPTDemo(const std::string& name) try {
  // The name picks a file of the demo folder and nothing outside it.
  if (!launch::IsPlainFileName(name)) return false;
  const std::string folder = GetMoxPPTDemosPath();
  const std::string demo = folder + name;
  // PDF files go to the shell, without the wait message.
  if (EndsWithNoCase(name, ".pdf")) return launch::ShellOpen(demo);
  // Names ending in "exe" are started as programs themselves; any other file, e.g.
  // "Implantate.pps", is opened by ppview32.exe from the same demo folder.
  const std::string line = EndsWithNoCase(name, "exe")
                               ? compat::QuoteProgram(demo)
                               : compat::QuoteProgram(folder + "ppview32.exe") + " " + compat::QuoteArgument(demo, true);
  // The wait message stays up while the program starts and is taken down whether or not the start
  // worked.
  KeinHalt(kMsgStdCaption, support::Ansi("Es wird jetzt eine Demo gestartet.\nDies kann einige Sekunden dauern."));
  // The demo counts as started only when StartProg returns exactly 1.
  const bool started = StartProg(line.c_str()) == 1;
  EndeKeinHalt();
  return started;
} MOX_EXPORT_CATCH("launch", false)

bool RunMediservDemo() try {
  // Kept alive for the whole function, so that the message below uses this library's texts.
  compat::CLibraryResources resources;  // this library's dialogs and texts
  const std::string page = GetMoxHTMLPath() + "mediserv\\demo_zahn_Stand042003\\index.html";
  if (!FileExists(page)) {
    Halt(kMsgStdCaption, support::Ansi("Mediserv-Demo nicht installiert!"));
    return false;
  }
  return launch::ShellOpen(page);
} MOX_EXPORT_CATCH("launch", false)

bool ShowInfoseiten(const void*) try {
  const std::string page = GetMoxHTMLPath() + "infoseiten.htm";
  // A missing page gives false without calling the host's viewer.
  return FileExists(page) && OpenFileByType(nullptr, page.c_str(), 1);  // the host's viewer by type
} MOX_EXPORT_CATCH("launch", false)

bool GetLstWerbeData(int n, std::string& page, std::string& image) try {
  // n greater than 2 picks the first product folder, any other n the second; e.g. n = 3 gives
  // hinweis3.htm and hinweis3.bmp in the first folder.
  const std::string folder =
      GetMoxHTMLPath() + (n > 2 ? "hinweise\\Produkt\\CHX\\Mox\\" : "hinweise\\Produkt\\Sensodyne\\Mox\\");
  page = folder + "hinweis" + std::to_string(n) + ".htm";
  image = folder + "hinweis" + std::to_string(n) + ".bmp";
  // Both paths are set even when false is returned; true needs both files to exist.
  return FileExists(page) && FileExists(image);
} MOX_EXPORT_CATCH("launch", false)
