// The module state's current resource handle: which module's resources
// (string table, dialog layouts) a look-up finds. A host program with
// resources of its own makes its module current; every export of this
// library that shows a dialog or loads a resource switches to this library's
// resources for the call (CLibraryResources) and restores the caller's
// handle on every way out, exceptions included. Without the switch a
// dialog of this library would not find its layout under the host's handle.
//
// The handle is per thread. A thread starts with this library's resources
// current, so a host without resources of its own needs to do nothing.
#pragma once
#include <string>
#include <string_view>

namespace compat {

struct ResourceModuleTag;
using HINSTANCE = ResourceModuleTag*;

// This library's resources: its string table and every dialog layout of its
// markup assembly (markup paths "moxfremd/...").
HINSTANCE LibraryResourceHandle();
// A module with resources of its own (a host program's); it lives as long
// as the process.
HINSTANCE CreateResourceModule(std::string name);

HINSTANCE AfxGetResourceHandle();
// Null makes this library's resources current again.
void AfxSetResourceHandle(HINSTANCE module);

// A text of the module's string table; a second text for a taken id is
// refused (false) and the first kept.
bool AddResourceString(HINSTANCE module, unsigned id, std::string text);
// False (text emptied) when the module has no such text.
bool FindResourceString(HINSTANCE module, unsigned id, std::string& text);
// A dialog layout the module holds, by its markup path (exact spelling).
void AddDialogResource(HINSTANCE module, std::string markupPath);
bool FindDialogResource(HINSTANCE module, std::string_view markupPath);
// Whether a markup path names a dialog of this library ("moxfremd/..."),
// which is looked up in the current resources; the host's common dialogs
// are not.
bool IsLibraryDialog(std::string_view markupPath);

// This library's resources for the scope, the caller's again after it.
class CLibraryResources {
 public:
  CLibraryResources() : m_previous(AfxGetResourceHandle()) { AfxSetResourceHandle(LibraryResourceHandle()); }
  ~CLibraryResources() { AfxSetResourceHandle(m_previous); }
  CLibraryResources(const CLibraryResources&) = delete;
  CLibraryResources& operator=(const CLibraryResources&) = delete;

 private:
  HINSTANCE m_previous;
};

}  // namespace compat
