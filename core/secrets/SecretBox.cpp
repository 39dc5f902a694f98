/*
 * Seals secrets with OpenSSL's AES-256-GCM and stores them as the prefix plus base64. Protect
 * loads or makes the folder's key, and Seal draws a fresh nonce and writes nonce, ciphertext and
 * tag into one buffer. Reveal undoes the base64 and lets Open check the tag before any plaintext
 * is handed back. The prefix is also fed in as authenticated data, so it takes part in the tag.
 */
#include "secrets/SecretBox.h"

#include "secrets/SecretKeyFile.h"
#include "util/Base64.h"
#include "util/StringUtil.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Twelve bytes is the nonce length GCM uses directly; the tag is GCM's full 16 bytes.
constexpr int cNonceSize = 12;
constexpr int cTagSize = 16;

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

TCipherCtx NewCtx() {
    return TCipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

// The prefix is bound to the ciphertext, so a text cannot be passed off under another version.
bool AddPrefixAsAad(EVP_CIPHER_CTX* ctx, bool bEncrypt) {
    const std::string aad = TSecretBox::cProtectedPrefix;
    int n = 0;
    // A null output buffer makes the update take the bytes as authenticated data only. This must
    // come before the text update, and both sides must feed the same prefix, or the tag check
    // fails.
    return bEncrypt ? EVP_EncryptUpdate(ctx, nullptr, &n, Bytes(aad), static_cast<int>(aad.size())) == 1
                    : EVP_DecryptUpdate(ctx, nullptr, &n, Bytes(aad), static_cast<int>(aad.size())) == 1;
}

// nonce + ciphertext + tag; empty on failure.
std::string Seal(const std::string& sPlain, const TSecretKey& key) {
    // E.g. 5 plaintext bytes give 33: nonce at 0–11, ciphertext at 12–16 and tag at 17–32. GCM
    // emits as many bytes as it takes in, so Final adds none and the tag sits right after the
    // text.
    std::string out(cNonceSize + sPlain.size() + cTagSize, '\0');
    unsigned char* nonce = Bytes(out);
    unsigned char* body = nonce + cNonceSize;
    TCipherCtx ctx = NewCtx();
    int n = 0, tail = 0;
    if (!ctx || RAND_bytes(nonce, cNonceSize) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
        !AddPrefixAsAad(ctx.get(), true) ||
        EVP_EncryptUpdate(ctx.get(), body, &n, Bytes(sPlain), static_cast<int>(sPlain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, cTagSize, body + sPlain.size()) != 1)
        return {};
    return out;
}

bool Open(const std::string& sSealed, const TSecretKey& key, std::string& sPlain) {
    // Anything shorter than a nonce plus a tag cannot be sealed output; exactly 28 bytes is an
    // empty secret.
    if (sSealed.size() < static_cast<size_t>(cNonceSize + cTagSize))
        return false;
    const size_t size = sSealed.size() - cNonceSize - cTagSize;
    const unsigned char* nonce = Bytes(sSealed);
    const unsigned char* body = nonce + cNonceSize;
    std::string tag = sSealed.substr(cNonceSize + size);
    std::string plain(size, '\0');
    TCipherCtx ctx = NewCtx();
    int n = 0, tail = 0;
    const bool ok = ctx &&
                    EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1 &&
                    AddPrefixAsAad(ctx.get(), false) &&
                    EVP_DecryptUpdate(ctx.get(), Bytes(plain), &n, body, static_cast<int>(size)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, cTagSize, Bytes(tag)) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + n, &tail) == 1;
    if (!ok) {
        // Plaintext is written before the tag is checked, so a failed open wipes what was
        // decrypted and leaves sPlain untouched.
        OPENSSL_cleanse(plain.data(), plain.size());
        return false;
    }
    sPlain = std::move(plain);
    return true;
}

} // namespace

namespace TSecretBox {

bool IsProtected(const std::string& sStored) {
    return StartsWith(sStored, cProtectedPrefix);
}

bool Protect(const std::string& sPlain, const std::string& sFolder, std::string& sProtected,
             std::string& sReason) {
    TSecretKey key;
    if (!TSecretKeyFile::LoadOrCreate(sFolder, key, sReason))
        return false;
    const std::string sealed = Seal(sPlain, key);
    // A successful seal is at least 28 bytes long, so an empty result can only mean failure.
    if (sealed.empty()) {
        sReason = "the encryption failed";
        return false;
    }
    sProtected = cProtectedPrefix + EncodeBase64(sealed);
    return true;
}

bool Reveal(const std::string& sProtected, const std::string& sFolder, std::string& sPlain,
            std::string& sReason) {
    std::string sealed;
    if (!IsProtected(sProtected) ||
        !DecodeBase64(sProtected.substr(std::char_traits<char>::length(cProtectedPrefix)), sealed)) {
        sReason = "the stored text is damaged";
        return false;
    }
    TSecretKey key;
    // Load rather than LoadOrCreate: a missing key is reported, and a new key that could not open
    // older texts is never made here.
    if (!TSecretKeyFile::Load(sFolder, key, sReason))
        return false;
    if (!Open(sealed, key, sPlain)) {
        sReason = "the stored text is damaged or was protected with another key";
        return false;
    }
    return true;
}

} // namespace TSecretBox
