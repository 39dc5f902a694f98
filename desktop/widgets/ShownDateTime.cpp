/*
 * Formats stored times in the system locale's short date and short or long time, with zone names
 * removed from the time formats and no time zone conversion. TDateTimeForms reads the locale's
 * formats once in its constructor; the free functions build a fresh one on each call.
 */
#include "desktop/widgets/ShownDateTime.h"

#include "gui/QtText.h"

namespace {

// The format without its zone name ("t" outside quoted text): the time states no zone.
QString WithoutZoneName(const QString& format) {
    // Walks the format keeping quoted text whole; for example "h:mm:ss t" loses its t, leaving a
    // trailing blank that simplified() removes to give "h:mm:ss".
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.simplified();
}

} // namespace

QDateTime ToQDateTime(TDateTime dt) {
    const TDateTimeParts p = DecodeDateTime(dt);
    // Built as UTC so Qt applies no zone or daylight shift and the stored clock time is shown
    // unchanged.
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.millisecond),
                     Qt::UTC);
}

TDateTimeForms::TDateTimeForms()
    : m_locale(QLocale::system()), m_date(m_locale.dateFormat(QLocale::ShortFormat)),
      m_shortTime(WithoutZoneName(m_locale.timeFormat(QLocale::ShortFormat))),
      m_longTime(WithoutZoneName(m_locale.timeFormat(QLocale::LongFormat))) {}

std::string TDateTimeForms::Shown(TDateTime dt, const QString& timeFormat) const {
    const QDateTime shown = ToQDateTime(dt);
    return ToStdString(m_locale.toString(shown.date(), m_date) + QLatin1Char(' ') +
                       m_locale.toString(shown.time(), timeFormat));
}

std::string TDateTimeForms::ShortDateShortTime(TDateTime dt) const {
    return Shown(dt, m_shortTime);
}

std::string TDateTimeForms::ShortDateLongTime(TDateTime dt) const {
    return Shown(dt, m_longTime);
}

std::string ShortDateShortTime(TDateTime dt) {
    return TDateTimeForms().ShortDateShortTime(dt);
}

std::string ShortDateLongTime(TDateTime dt) {
    return TDateTimeForms().ShortDateLongTime(dt);
}
