#pragma once

#include "tests/support/TestSupport.h"

#include <map>
#include <string>
#include <vector>

// Runs a program on an X display of its own (Xvfb, never a fixed display number), waits until a window of
// the given title is viewable, closes it as its title bar would, and returns what the run printed: the
// program's own output, then "windows:", the titles of the viewable windows seen, "end", and
// "exit: " + the program's exit code. The system libraries' leaks under Qt's X11 platform are suppressed.
// A server (Xvfb, as PATH finds it) that ends or does not answer before the program starts is ended and
// another started, five in all, each named in a line of the output; when none answers, the program does
// not run, the output ends with every server's log and the script with exit code 1.
std::string RunUnderXvfb(const TTempDir& temp, const std::string& sTitle, const std::string& sProgram,
                         const std::vector<std::string>& args, const std::map<std::string, std::string>& env);

// True where the tests can start Xvfb.
bool XvfbInstalled();
