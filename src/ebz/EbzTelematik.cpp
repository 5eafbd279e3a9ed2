/*
 * Wraps three entries of the telematics module. Each call loads the library into a local
 * CLoadedLibrary and looks its entry up by name through Entry, which shows the host's message and
 * yields null when either is missing. It then maps Windows paths to native ones and passes them as
 * one-element C string arrays. ModuleReceive hands the caller's std::function through a void*
 * context to a plain C callback, which turns null strings into empty ones.
 */
#include "ebz/EbzTelematik.h"

#include "compat/Library.h"
#include "compat/PathMap.h"
#include "host/MsgBox.h"
#include "host/Trace.h"

namespace ebz {
namespace {

constexpr const char* kModule = "moxegk";

// The entry, or null after the message for a missing library or entry.
template <typename Fn>
Fn* Entry(compat::CLoadedLibrary& module, const char* name) {
  // The library is loaded before the entry is looked up, so a missing library gives only the load
  // message and never the entry message.
  if (!module.Load(kModule)) {
    HaltE(kMsgStdCaption, std::string("LoadLibrary fehlgeschlagen!\n") + kModule);
    return nullptr;
  }
  Fn* entry = module.template Proc<Fn>(name);
  if (!entry) HaltI("Hinweis", "Programm in Vorbereitung!");
  return entry;
}

std::string Native(const std::string& path) { return compat::MapPath(path).string(); }

}  // namespace

bool ModuleSign(void* progress, const std::string& signerPid, const std::string& input, const std::string& output) {
  compat::CLoadedLibrary module;
  auto sign = Entry<int(void*, const char*, const char* const*, const char* const*, int)>(module, "MoxGematikSignEBZ");
  if (!sign) return false;
  const std::string in = Native(input), out = Native(output);
  const char* inputs[] = {in.c_str()};
  const char* outputs[] = {out.c_str()};
  // Any nonzero return from the module counts as signed.
  const bool ok = sign(progress, signerPid.c_str(), inputs, outputs, 1) != 0;
  MOX_TRACE(3, "EBZ", "MoxGematikSignEBZ %s: %s", input.c_str(), ok ? "signed" : "failed");
  return ok;
}

int ModuleSend(void* progress, int serviceCode, const std::string& kimAddress, const std::string& patNr,
               const std::string& ik, const std::string& documentName, const std::string& signedCopy) {
  compat::CLoadedLibrary module;
  using Send = int(void*, int, const char*, const char*, const char* const*, int, const char*, const char*,
                   const char*, int);
  auto send = Entry<Send>(module, "MoxGematikSendTIEBZ");
  // -1 is the value the header gives for a missing library or entry, the same as a failed send.
  if (!send) return -1;
  const std::string copy = Native(signedCopy);
  const char* receivers[] = {ik.c_str()};
  const int result =
      send(progress, serviceCode, kimAddress.c_str(), patNr.c_str(), receivers, 1, documentName.c_str(), copy.c_str(), "", 1);
  MOX_TRACE(3, "EBZ", "MoxGematikSendTIEBZ %s service %d: %d", documentName.c_str(), serviceCode, result);
  return result;
}

namespace {

// Casts the context back to the ReceiveReport that ModuleReceive passed in; a null string from the
// module arrives as an empty one.
void ReportThunk(void* ctx, const char* kind, const char* antrag, const char* patNr) {
  (*static_cast<const ReceiveReport*>(ctx))(kind ? kind : "", antrag ? antrag : "", patNr ? patNr : "");
}

}  // namespace

int ModuleReceive(void* progress, const ReceiveReport& report) {
  compat::CLoadedLibrary module;
  using Report = void(void*, const char*, const char*, const char*);
  auto receive = Entry<int(void*, Report*, void*)>(module, "MoxGematikReceiveEBZ");
  if (!receive) return -1;
  // The report must stay alive for the whole call. The const is cast away only to fit the void*
  // parameter, and ReportThunk reads it back as const.
  return receive(progress, &ReportThunk, const_cast<ReceiveReport*>(&report));
}

}  // namespace ebz
