/*
 * Turns naive stored date-times into display text in the system locale. ToQDateTime rebuilds the
 * stored clock parts as a Qt value that no zone conversion touches. DateAndTime then prints the
 * locale's short date and, separately, the time in a chosen locale time format from which the zone
 * name has been cut. Both public text functions differ only in which time format they ask for.
 */
#include "desktop/logic/ShownDateTime.h"

#include "gui/QtText.h"

#include <QLocale>

namespace {

// The format without its zone name ("t" outside quoted text): the time states no zone.
QString WithoutZoneName(const QString& format) {
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    // Cutting the zone letter can leave stray blanks; simplified trims the ends and folds inner
    // runs into one, so "h:mm:ss AP t" becomes "h:mm:ss AP".
    return result.simplified();
}

std::string DateAndTime(TDateTime dt, QLocale::FormatType timeForm) {
    const QDateTime shown = ToQDateTime(dt);
    const QLocale locale = QLocale::system();
    // The date and the time are formatted apart so that only the time format is stripped of its
    // zone name; the two are joined by one blank.
    return ToStdString(locale.toString(shown.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                       locale.toString(shown.time(), WithoutZoneName(locale.timeFormat(timeForm))));
}

} // namespace

QDateTime ToQDateTime(TDateTime dt) {
    const TDateTimeParts p = DecodeDateTime(dt);
    // Marked as UTC so that date() and time() give back exactly the decoded parts, whatever zone
    // the machine is in.
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.millisecond),
                     Qt::UTC);
}

std::string ShortDateShortTime(TDateTime dt) {
    return DateAndTime(dt, QLocale::ShortFormat);
}

std::string ShortDateLongTime(TDateTime dt) {
    return DateAndTime(dt, QLocale::LongFormat);
}
