#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <optional>

namespace kivro::nowplaying {

// The longest text taken from a player; longer ones are cut.
inline constexpr int kMaxText = 4096;

// Metadata as a player sent it: a{sv} inside a variant, or already a map. Anything else is empty.
QVariantMap metadataMap(const QVariant& value);

// A text of a player: a string, cut to kMaxText characters; absent when empty or of another type.
std::optional<QString> textValue(const QVariant& value);
// Artists: a list of strings joined with ", ", or a single string.
std::optional<QString> artistsValue(const QVariant& value);
// Any D-Bus number as a double; absent for other types.
std::optional<double> numberValue(const QVariant& value);

// The payload of one adapter line for a player's Player properties (PlaybackStatus, Rate,
// Position, Metadata) read at `readAt`. The timestamp is that moment cut to its whole second and
// the position is set back to that second, so the app's advance from the timestamp lands right.
nlohmann::json payload(const QVariantMap& playerProperties, const std::optional<QString>& desktopEntry,
                       const QDateTime& readAt);

// The change from `last` to `next` as a diff payload: changed and new members, null for removed
// ones. Empty when nothing changed.
nlohmann::json diff(const nlohmann::json& last, const nlohmann::json& next);

} // namespace kivro::nowplaying
