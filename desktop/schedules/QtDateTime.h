#pragma once

#include "util/DateTime.h"

#include <QDate>
#include <QTime>

// Dates and times of day between the core and the date and time controls, without any time-zone shift
// (a date-time as a whole converts through ToQDateTime of ShownDateTime.h).
QDate ToQDate(TDateTime dt);
TDateTime FromQDate(const QDate& date);
QTime TimeOfDayToQTime(int64_t iMs);
int64_t QTimeToTimeOfDay(const QTime& time);
