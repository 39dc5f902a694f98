#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The readers take paths: each input is written to a file in a folder of this process's own, which is
// removed at exit. Messages the readers raise are dropped.
std::string FuzzInputFile(const std::string& sName, const uint8_t* data, size_t size);
