#pragma once

#include <string>

// Secrets kept in the database in a protected form: "enc1:" + base64 of a random 12-byte nonce, the
// AES-256-GCM ciphertext and its 16-byte tag, under the key of the per-user folder (SecretKeyFile). The
// reasons given on failure never hold the secret.
namespace TSecretBox {

inline constexpr const char* cProtectedPrefix = "enc1:";

// True when the stored text carries the prefix of the protected form.
bool IsProtected(const std::string& sStored);

// The protected form of sPlain under the key of sFolder, the key made first when there is none.
bool Protect(const std::string& sPlain, const std::string& sFolder, std::string& sProtected,
             std::string& sReason);

// The secret recovered from its protected form; false when the text is damaged, the key is missing or it
// is not the key the text was made with. Never makes a key.
bool Reveal(const std::string& sProtected, const std::string& sFolder, std::string& sPlain,
            std::string& sReason);

} // namespace TSecretBox
