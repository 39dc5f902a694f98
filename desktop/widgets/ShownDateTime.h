#pragma once

#include "util/DateTime.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <string>

// Times as the windows show them: in the system locale's forms, at the clock time they state (a stored
// time is naive local time; no time zone is ever applied).

QDateTime ToQDateTime(TDateTime dt);

// The system locale's forms, read once for many dates.
class TDateTimeForms {
public:
    TDateTimeForms();
    // The short date, a blank and the short time.
    std::string ShortDateShortTime(TDateTime dt) const;
    // The short date, a blank and the long time.
    std::string ShortDateLongTime(TDateTime dt) const;

private:
    std::string Shown(TDateTime dt, const QString& timeFormat) const;
    QLocale m_locale;
    QString m_date;
    QString m_shortTime;
    QString m_longTime;
};

// The same for a single date.
std::string ShortDateShortTime(TDateTime dt);
std::string ShortDateLongTime(TDateTime dt);
