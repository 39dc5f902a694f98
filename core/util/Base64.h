#pragma once

#include <string>

// Standard base64 with padding.
std::string EncodeBase64(const std::string& sData);
// Strict: false for a length that is not a multiple of 4, a character outside the alphabet or misplaced
// padding.
bool DecodeBase64(const std::string& sText, std::string& sData);
