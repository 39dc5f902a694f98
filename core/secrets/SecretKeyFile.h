#pragma once

#include <array>
#include <cstddef>
#include <string>

// The random key that protects stored secrets: 32 bytes in a file of mode 0600 in the per-user folder,
// never in the database and never built into a program. The desktop application and the root worker both
// read it; the worker never needs to make one.

constexpr size_t cSecretKeySize = 32;

// Wiped from memory when it goes out of scope.
struct TSecretKey {
    std::array<unsigned char, cSecretKeySize> bytes{};
    TSecretKey() = default;
    ~TSecretKey();
    TSecretKey(const TSecretKey&) = delete;
    TSecretKey& operator=(const TSecretKey&) = delete;
};

namespace TSecretKeyFile {

// sFolder with "/" as needed + "secret.key".
std::string Path(const std::string& sFolder);

// Reads the key; false with a reason when the file is missing, unreadable or not a key (links are not
// followed).
bool Load(const std::string& sFolder, TSecretKey& key, std::string& sReason);

// Reads the key, making a new random one first when there is none. A key that root makes is given to the
// folder's owner, so that the user's own programs can read it as well.
bool LoadOrCreate(const std::string& sFolder, TSecretKey& key, std::string& sReason);

} // namespace TSecretKeyFile
