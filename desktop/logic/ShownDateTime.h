#pragma once

#include "util/DateTime.h"

#include <QDateTime>
#include <string>

// Times as the windows show them: in the system locale's forms, at the clock time they state (a stored
// time is naive local time; no time zone is ever applied).

QDateTime ToQDateTime(TDateTime dt);
// The short date, a blank and the short time.
std::string ShortDateShortTime(TDateTime dt);
// The short date, a blank and the long time.
std::string ShortDateLongTime(TDateTime dt);
