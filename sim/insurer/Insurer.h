// The simulated insurer's pieces: checking an incoming message, writing the
// answer and error documents.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace insurer {

struct Options {
  std::filesystem::path root;
  std::string answer = "approved";  // approved|missing|rejected|error|fatal
  std::string subsidy = "2";
  std::vector<std::string> reasons;
  bool omitCreationDate = false;
  std::string now;  // "YYYYMMDDHHMMSS"
};

// What the application says about itself.
struct Application {
  std::string antrag;           // from the message's file name
  std::string version = "1.6.0";
  std::string nachrichtentyp;
};

// The signed content of a DER CMS container verified against the CA
// certificate file; false (why in `error`) when the signature or the chain
// does not verify.
bool VerifySignature(const std::string& der, const std::filesystem::path& caFile, std::string& content,
                     std::string& error);
// The document checked against the frame schema of its data namespace (the
// EEBZ0-DAT-*.xsd in `schemaFolder` whose target namespace it uses); fills
// version and kind. False with the reason in `error`.
bool CheckDocument(const std::string& content, const std::filesystem::path& schemaFolder, Application& app,
                   std::string& error);

std::string AnswerDocument(const Options& options, const Application& app);
// An error document; without application number when `antrag` is empty.
std::string ErrorDocument(const Options& options, const std::string& antrag, const std::string& nummer,
                          const std::string& text, const std::string& xpath);

}  // namespace insurer
