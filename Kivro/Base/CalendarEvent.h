#pragma once

#include "KivroCore/Support/Dates.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kivro {

// One coming event of the user's calendars, as the calendar feature reads it and the chat and its
// routines are told of it.
struct CalendarEvent {
    // UID, "@", start in seconds since 1970 ("standup@1741600800.0"): stable across reloads.
    QString id;
    QString title;
    TimePoint start;
    TimePoint end;
    QColor color;
    std::optional<QUrl> joinURL;
    QStringList attendees;

    bool operator==(const CalendarEvent&) const = default;
};

} // namespace kivro
