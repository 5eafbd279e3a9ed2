// A reader of GDPdU data files of its own (not the writer's code), as an
// auditor's program reads them with the format's defaults: fields end with
// ";", records with CR LF, '"' encapsulates text and is doubled inside it.
// Returns false for bytes that break these rules.
//
// XmllintGueltig runs `xmllint --valid` on an index in its folder, so the
// DTD its DOCTYPE names is looked up beside it, as a reader finds it.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace gdpdutest {

using Zeile = std::vector<std::string>;

inline bool LiesDatei(const std::string& bytes, std::vector<Zeile>& zeilen) {
  zeilen.clear();
  Zeile zeile;
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes.compare(i, 2, "\r\n") == 0) {  // end of record
      zeilen.push_back(std::move(zeile));
      zeile.clear();
      i += 2;
      continue;
    }
    std::string wert;
    if (bytes[i] == '"') {
      for (++i;; ++i) {
        if (i >= bytes.size()) return false;  // encapsulator never closed
        if (bytes[i] != '"') {
          wert += bytes[i];
        } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
          wert += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < bytes.size() && bytes[i] != ';' && bytes[i] != '\r') wert += bytes[i++];
    }
    if (i >= bytes.size() || bytes[i] != ';') return false;  // every field ends with ";"
    ++i;
    zeile.push_back(std::move(wert));
  }
  return zeile.empty();  // the last record ends with CR LF too
}

// True when the index validates; `meldung` gets xmllint's output.
inline bool XmllintGueltig(const std::filesystem::path& index, std::string& meldung) {
  const std::string befehl = "cd '" + index.parent_path().string() + "' && xmllint --valid --noout '" +
                             index.filename().string() + "' 2>&1";
  meldung.clear();
  FILE* p = ::popen(befehl.c_str(), "r");
  if (!p) return false;
  char puffer[4096];
  for (size_t n; (n = std::fread(puffer, 1, sizeof puffer, p)) > 0;) meldung.append(puffer, n);
  return ::pclose(p) == 0;
}

}  // namespace gdpdutest
