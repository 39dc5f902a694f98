#pragma once

#include <cstddef>
#include <string>

// The most lines of one program's answer that the system log keeps. A list of every machine a host runs or
// every snapshot of one stays far below it, while a runaway answer of hundreds of thousands of lines would
// push every earlier line out of the log's generations.
constexpr size_t cMaxAnswerLogLines = 200;

// Logs a program's answer in the system log, one line per line of it (the answer's outer blanks left out),
// so that no line of it joins another: at most cMaxAnswerLogLines lines, then one line that says how many
// more the answer has.
void WriteSysLogAnswer(const std::string& sAnswer);
