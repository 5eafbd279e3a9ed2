// Signing of the stand-in telematics module: each input file becomes a CMS
// (PKCS#7) signed-data container with the content attached, DER encoded,
// signed with the card of the signer: "<id>.key"/"<id>.pem" in the card
// folder ([Karten] Ordner= of moxegk.ini, else moxegk-karten/ beside the
// library); no signer id means the practice card "SMCB". The module never
// writes a key or a PIN anywhere.
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>

#include "MoxEgkSettings.h"

namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

bool IsCardName(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'))
      return false;
  return true;
}

std::string CardFolder() {
  char value[4096] = "";
  if (MoxEgkReadSetting("Karten", "Ordner", value, sizeof value) && value[0]) return value;
  char dir[4096];
  if (!MoxEgkPluginDir(dir, sizeof dir)) return {};
  return std::string(dir) + "/moxegk-karten";
}

struct Card {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
};

bool LoadCard(const std::string& id, Card& card) {
  const std::string stem = CardFolder() + "/" + id;
  Bio keyBio(BIO_new_file((stem + ".key").c_str(), "rb"), BIO_free);
  Bio certBio(BIO_new_file((stem + ".pem").c_str(), "rb"), BIO_free);
  if (!keyBio || !certBio) return false;
  card.key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  card.cert.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  return card.key && card.cert && X509_check_private_key(card.cert.get(), card.key.get()) == 1;
}

bool SignOne(const Card& card, const char* input, const char* output) {
  Bio in(BIO_new_file(input, "rb"), BIO_free);
  if (!in) return false;
  std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
      CMS_sign(card.cert.get(), card.key.get(), nullptr, in.get(), CMS_BINARY), CMS_ContentInfo_free);
  if (!cms) return false;
  const std::string tmp = std::string(output) + ".part";
  Bio out(BIO_new_file(tmp.c_str(), "wb"), BIO_free);
  const bool written = out && i2d_CMS_bio(out.get(), cms.get()) == 1 && BIO_flush(out.get()) == 1;
  out.reset();
  if (!written || std::rename(tmp.c_str(), output) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Signs inputs[i] into outputs[i] (i < count) with the signer's card. 1 when
// every file was signed; 0 otherwise (unknown signer, missing card, a file
// that cannot be read or written); outputs already written stay.
extern "C" MOXEGK_EXPORT int MoxGematikSignEBZ(void* progress, const char* signerId, const char* const* inputs,
                                               const char* const* outputs, int count) {
  (void)progress;
  const std::string id = signerId && *signerId ? signerId : "SMCB";
  Card card;
  if (!IsCardName(id) || !inputs || !outputs || count < 1 || !LoadCard(id, card)) return 0;
  for (int i = 0; i < count; ++i)
    if (!inputs[i] || !outputs[i] || !SignOne(card, inputs[i], outputs[i])) {
      ERR_clear_error();
      return 0;
    }
  return 1;
}
