// The host application object as far as this library uses it: the XSL
// transformation behind document previews.
#pragma once
#include <string>

class CWPFApplication {
 public:
  // Transforms the XML document text (CP1252; its declared encoding is
  // ignored) with the stylesheet file into `outFile` (Windows or native
  // paths). The stylesheet cannot write files or reach the network and may
  // read only files beside it. False, with nothing written, on any failure.
  static bool XSLTransform(const std::string& xmlText, const std::string& xslFile, const std::string& outFile);
  // The same for a document file (its bytes and declared encoding).
  static bool XSLTransformFile(const std::string& xmlFile, const std::string& xslFile, const std::string& outFile);
};
