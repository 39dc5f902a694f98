#pragma once

#include <string>

// The full path of the program that runs this process; empty when the system does not tell.
std::string RunningExecutablePath();
