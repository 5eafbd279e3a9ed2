// The host's XML writer whose Write stores under the data path in the
// database (DBFiles.h) and elsewhere in the file system.
#pragma once
#include <string>

#include "host/Paths.h"
#include "host/dbfiles/DBFiles.h"
#include "host/xml/CKtXMLWriter.h"

class CDBXMLWriter : public CKtXMLWriter {
 public:
  using CKtXMLWriter::CKtXMLWriter;
  bool Write(const std::string& path) {
    if (!ContainsMoxDataPath(path)) return CKtXMLWriter::Write(path);
    const std::string& bytes = Bytes();
    return Ok() && SaveTextFileDB(path, bytes);
  }
};
