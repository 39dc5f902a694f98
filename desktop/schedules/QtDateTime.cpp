/*
 * Converts dates and times of day between the core's TDateTime and millisecond counts and Qt's
 * QDate and QTime.
 */
#include "desktop/schedules/QtDateTime.h"

#include "desktop/widgets/ShownDateTime.h"

QDate ToQDate(TDateTime dt) {
    return ToQDateTime(dt).date();
}

TDateTime FromQDate(const QDate& date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

QTime TimeOfDayToQTime(int64_t iMs) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(iMs % cMsPerDay));
}

int64_t QTimeToTimeOfDay(const QTime& time) {
    return time.msecsSinceStartOfDay();
}
