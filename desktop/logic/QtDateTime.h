#pragma once

#include "util/DateTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <string>

// The core's naive local date-times as Qt values and back, without any time-zone shift, and as the texts
// the windows show in the user's locale.
QDate ToQDate(TDateTime dt);
QTime TimeOfDayToQTime(int64_t iMs);
QDateTime ToQDateTime(TDateTime dt);
TDateTime FromQDate(const QDate& date);
int64_t QTimeToTimeOfDay(const QTime& time);

// The locale's short date, a blank and its short time.
std::string ShortDateTimeText(TDateTime dt);
