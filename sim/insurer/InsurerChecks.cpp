// The insurer's checks of an incoming message: the CMS signature against
// the test CA, the document against the frame schema of its version.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "Insurer.h"

namespace insurer {
namespace {

namespace fs = std::filesystem;

std::string SslError() {
  const unsigned long e = ERR_get_error();
  char text[256] = "unknown";
  if (e) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  return text;
}

std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

// The frame schema file of a logical version, as the procedure publishes
// them: one per DAT version, 2.1.0 with the DAT version 2.0.1 (whose target
// namespace is that of 2.0). Empty for a version the procedure does not know.
std::string SchemaFileOf(const std::string& version) {
  static const std::pair<const char*, const char*> kFiles[] = {
      {"1.2.0", "EEBZ0-DAT-1.1.0.xsd"}, {"1.3.0", "EEBZ0-DAT-1.2.0.xsd"}, {"1.4.0", "EEBZ0-DAT-1.3.0.xsd"},
      {"1.5.0", "EEBZ0-DAT-1.4.0.xsd"}, {"1.6.0", "EEBZ0-DAT-1.5.0.xsd"}, {"1.7.0", "EEBZ0-DAT-1.6.0.xsd"},
      {"2.0.0", "EEBZ0-DAT-2.0.0.xsd"}, {"2.1.0", "EEBZ0-DAT-2.0.1.xsd"}};
  for (const auto& [v, file] : kFiles)
    if (version == v) return file;
  return {};
}

// The schema of the document's version, when it is the schema of the
// document's data namespace. Several versions share a namespace (2.0.0 and
// 2.1.0), so the namespace alone cannot choose.
fs::path SchemaFor(const fs::path& folder, const std::string& version, const std::string& ns) {
  const std::string file = SchemaFileOf(version);
  if (file.empty()) return {};
  std::ifstream in(folder / file, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head.find("targetNamespace=\"" + ns + "\"") != std::string::npos ? folder / file : fs::path();
}

void CollectError(void* ctx, const xmlError* error) {
  auto* out = static_cast<std::string*>(ctx);
  if (out->empty() && error && error->message) out->assign(error->message);
  while (!out->empty() && (out->back() == '\n' || out->back() == ' ')) out->pop_back();
}

bool Validate(xmlDoc* doc, const fs::path& schema, std::string& error) {
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(schema.c_str());
  xmlSchemaPtr parsed = pctx ? xmlSchemaParse(pctx) : nullptr;
  xmlSchemaFreeParserCtxt(pctx);
  if (!parsed) {
    error = "Schema nicht lesbar: " + schema.filename().string();
    return false;
  }
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(parsed);
  xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(&CollectError), &error);
  const int rc = xmlSchemaValidateDoc(vctx, doc);
  xmlSchemaFreeValidCtxt(vctx);
  xmlSchemaFree(parsed);
  if (rc != 0 && error.empty()) error = "Dokument ungültig";
  return rc == 0;
}

}  // namespace

bool VerifySignature(const std::string& der, const fs::path& caFile, std::string& content, std::string& error) {
  using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
  Bio in(BIO_new_mem_buf(der.data(), static_cast<int>(der.size())), BIO_free);
  std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(d2i_CMS_bio(in.get(), nullptr),
                                                                        CMS_ContentInfo_free);
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  Bio out(BIO_new(BIO_s_mem()), BIO_free);
  if (!cms) {
    error = "kein CMS-Container: " + SslError();
    return false;
  }
  if (!store || X509_STORE_load_file(store.get(), caFile.c_str()) != 1) {
    error = "CA-Zertifikat nicht lesbar: " + SslError();
    return false;
  }
  if (CMS_verify(cms.get(), nullptr, store.get(), nullptr, out.get(), CMS_BINARY) != 1) {
    error = "Signatur ungültig: " + SslError();
    return false;
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  content.assign(data, size > 0 ? static_cast<size_t>(size) : 0);
  return true;
}

bool CheckDocument(const std::string& content, const fs::path& schemaFolder, Application& app, std::string& error) {
  // No network, no entity substitution, no DTD: what an insurer takes from outside.
  xmlDoc* doc = xmlReadMemory(content.data(), static_cast<int>(content.size()), "antrag.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> guard(doc, xmlFreeDoc);
  xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  if (!root || doc->intSubset) {
    error = "Dokument nicht lesbar";
    return false;
  }
  app.version = Attribute(root, "logische_version");
  app.nachrichtentyp = Attribute(root, "nachrichtentyp");
  const std::string ns = root->ns && root->ns->href ? reinterpret_cast<const char*>(root->ns->href) : "";
  const fs::path schema = SchemaFor(schemaFolder, app.version, ns);
  if (schema.empty()) {
    error = "Kein Schema für Version " + app.version + " in " + ns;
    return false;
  }
  return Validate(doc, schema, error);
}

}  // namespace insurer
