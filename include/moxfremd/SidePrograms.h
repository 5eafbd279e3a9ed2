// Side programs: asking whether a program is installed and starting it with
// the arguments it expects (patient advisor, visualisation and billing
// reasoning, fee commentary, demos, virus scanner, telemedicine,
// information pages, material management). Failures the user must see are
// shown as message boxes; the caller gets the result only. Texts are CP1252.
// Every text of the caller reaches a started program as one argument.
#pragma once
#include <string>

#include "compat/Window.h"

class CPatTransfer;

// Patient advisor ("3D-Orvisto Plus"): its "AppBasePath" is registered.
bool Has_Mox_OV();
// Starts the advisor: base + "\EXE\OVMEN.EXE" [caller] [-patin=IN]
// [-patout=OUT] -wpfcolr=<workstation parameter wpfcolr%03d>. With `inFile`
// the patient (and the findings, 32 tooth codes, when given) is exported to
// it first; with `outFile` an old answer is deleted first, the call waits
// for the program and imports the answer into `answer` (when given). When an
// advisor window is open already it is brought to the front instead. False
// when not installed, the export or the deletion fails, or the start fails,
// or (with a message) the host's wait limit (--timeout) runs out before the
// program ends; no answer is imported then. With an `owner` window (of the
// calling thread) the wait keeps serving that thread's messages, so the
// window the advisor was called from stays alive meanwhile.
bool Run_Mox_OV(const std::string& patNr, const std::string& caller, const std::string& inFile,
                const std::string& outFile, const std::string& befund, CPatTransfer* answer,
                compat::HWND owner = nullptr);
// Run_Mox_OV with "mox_ovin.dat" / "mox_ovout.dat" in the temporary folder.
// A non-empty text is turned into findings by "MakeOvBefund" of the plan
// module "MoxZePlan" first; "<FROM_LE>" in front of it marks a call from the
// treatment entry: passed on without the marker as the caller text, with
// the host's treatment-entry window (host/TreatmentWindow.h) as the owner.
bool Call_Mox_OV(const char* patNr, const char* text, CPatTransfer* answer = nullptr);

// Visualisation (ToolBook programs). Results: 0 started, 1 not installed or
// in use by another instance, 5 the plan files could not be written, 2 the
// start failed.
bool Has_RAZ();
int RunRAZ(const std::string& befund, const std::string& plan, const std::string& razPlan);
// RunRAZ; for result 1 the information page is opened and 0 returned.
int RunRAZ2(const std::string& befund, const std::string& plan, const std::string& razPlan);
int RunOVL(const std::string& befund, const std::string& plan);

// The fee commentary is used for "HOZ" (workstation parameter "wstasgd%03d";
// read once per process).
bool UseAsgard();
bool HasDaisyHOZ();
// Fee schedules of the commentary's fee numbers.
enum class GebOrdnung { Bema = 0, Goz = 1, Goz12 = 2, Goae = 3 };
// Starts DAISY (or "HOZ") with a link; for "HOZ" with the commentary on, the
// commentary for the fee number instead. False when nothing is configured.
bool RunDaisy(const std::string& link, GebOrdnung schedule, const std::string& feeNumber, bool hoz);
// DAISY's reasoning for a fee: the answer's "text". False with a message,
// also when DAISY has not ended within the host's wait limit (--timeout) or
// its answer is larger than 1 MiB or nests deeper than 8 levels.
bool DaisyBegruendung(std::string& text);
struct SDaisyAnalogie {
  std::string gebuehrenordnung, analogziffer, punkte, honorar_einfach, faktor, honorar, text;
};
// DAISY's analogue calculator: the answer's values. False with a message.
bool DaisyAnalogierechner(SDaisyAnalogie& result);

// Demos: an EXE started and awaited, a PDF opened, others shown with the
// demo folder's viewer. False when the name is not a plain file name or the
// start fails.
bool RunPPTDemo(const std::string& name);
bool RunMediservDemo();

// Virus scanner. RunVirentest: 0 scan ran and ended with 0; 11 no scanner;
// 12 scanner registered but its file is missing; 13 not run or non-zero end.
bool VirentestVorhanden();
int RunVirentest(const std::string& path);

// The KS-Zahnarztverlag folder; false with `path` empty when there is none.
bool GetKSZahnarztverlagPath(std::string& path);
// Telemedicine client: 0 started or nothing to do (`flag` not 0, or online
// functions not allowed), 1 not installed, 2 the start failed.
int RunTelemed(int flag);
// The information pages; false when they are missing.
bool ShowInfoseiten(const void* parent = nullptr);
// Notice page and picture number `n` (CHX folder for n > 2, else
// Sensodyne); true when both exist (`page` and `image` set either way).
bool GetLstWerbeData(int n, std::string& page, std::string& image);
// Material management; on failure its information page. True when started.
bool RunMV();
