#pragma once

#include "util/DateTime.h"

#include <string>

// The time spans of the worker's log lines.

// The whole seconds from t2 to t1 as the log shows a duration; the later time comes first.
std::string humanReadableTimeSpan(TDateTime t1, TDateTime t2);
