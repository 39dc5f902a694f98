/*
 * Converts between the program's TDateTime and Qt's date and time types. It also formats a
 * date-time as the system locale's short date and short time joined by a space.
 */
#include "logic/QtDateTime.h"

#include "gui/QtText.h"

#include <QLocale>

QDate ToQDate(TDateTime dt) {
    const TDateTimeParts p = DecodeDateTime(dt);
    return QDate(p.year, p.month, p.day);
}

QTime TimeOfDayToQTime(int64_t iMs) {
    // The remainder by cMsPerDay keeps a value of a whole day or more within one day.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(iMs % cMsPerDay));
}

QDateTime ToQDateTime(TDateTime dt) {
    return QDateTime(ToQDate(dt), TimeOfDayToQTime(TimeOf(dt)));
}

TDateTime FromQDate(const QDate& date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

int64_t QTimeToTimeOfDay(const QTime& time) {
    return time.msecsSinceStartOfDay();
}

std::string ShortDateTimeText(TDateTime dt) {
    const QLocale locale = QLocale::system();
    const QDateTime value = ToQDateTime(dt);
    return ToStdString(locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                       locale.toString(value.time(), QLocale::ShortFormat));
}
