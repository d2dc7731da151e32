#include "engine/Schedule.h"

#include <QLocale>

#include "model/DayAndTime.h"

namespace vellum {

bool IsCheckMinute(const QTime& checkTime, const QDateTime& now)
{
    const QTime time = now.time();
    return time.hour() == checkTime.hour() && time.minute() == checkTime.minute();
}

bool IsCheckDay(int dayOrdinal, const QDateTime& now)
{
    return DayOfIsoWeekday(now.date().dayOfWeek()) == static_cast<TvlDay>(dayOrdinal);
}

QTime ParseTimeOfDay(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QLocale locale;
    for (auto format : {QLocale::LongFormat, QLocale::ShortFormat}) {
        QTime time = locale.toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    static const char* const kForms[] = {"h:mm:ss AP", "h:mm AP", "h:mm:ss ap", "h:mm ap", "H:mm:ss", "H:mm"};
    const QLocale c = QLocale::c();
    for (const char* form : kForms) {
        QTime time = c.toTime(trimmed, QString::fromLatin1(form));
        if (time.isValid())
            return time;
    }
    return {};
}

}  // namespace vellum
