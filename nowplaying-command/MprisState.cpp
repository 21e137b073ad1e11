#include "MprisState.h"

#include "KivroCore/Support/Dates.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

#include <cmath>

namespace kivro::nowplaying {

namespace {

QVariant unwrapped(const QVariant& value) {
    if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QString cut(QString text) {
    if (text.size() <= kMaxText)
        return text;
    text.truncate(kMaxText);
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

} // namespace

QVariantMap metadataMap(const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return value.toMap();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return {};
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a{sv}"))
        return {};
    QVariantMap map;
    argument >> map;
    return map;
}

std::optional<QString> textValue(const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    if (value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    QString text = cut(value.toString());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> artistsValue(const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    QStringList names;
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        names = value.toStringList();
    } else if (value.metaType() == QMetaType::fromType<QString>()) {
        names << value.toString();
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("as"))
            return std::nullopt;
        argument >> names;
    } else {
        return std::nullopt;
    }
    names.removeAll(QString());
    if (names.size() > 64)
        names.resize(64);
    return textValue(names.join(QStringLiteral(", ")));
}

std::optional<double> numberValue(const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return d;
    }
    default:
        return std::nullopt;
    }
}

nlohmann::json payload(const QVariantMap& properties, const std::optional<QString>& desktopEntry,
                       const QDateTime& readAt) {
    nlohmann::json out = nlohmann::json::object();
    const QVariantMap metadata = metadataMap(properties.value(QStringLiteral("Metadata")));
    if (desktopEntry)
        out["bundleIdentifier"] = desktopEntry->toStdString();
    if (auto title = textValue(metadata.value(QStringLiteral("xesam:title"))))
        out["title"] = title->toStdString();
    if (auto artist = artistsValue(metadata.value(QStringLiteral("xesam:artist"))))
        out["artist"] = artist->toStdString();
    if (auto album = textValue(metadata.value(QStringLiteral("xesam:album"))))
        out["album"] = album->toStdString();
    const bool playing =
        textValue(properties.value(QStringLiteral("PlaybackStatus"))) == QStringLiteral("Playing");
    out["playing"] = playing;
    if (auto length = numberValue(metadata.value(QStringLiteral("mpris:length"))); length && *length > 0)
        out["duration"] = *length / 1e6;
    double rate = 1;
    if (auto r = numberValue(properties.value(QStringLiteral("Rate"))); r && *r > 0) {
        rate = *r;
        out["playbackRate"] = rate;
    }
    if (auto position = numberValue(properties.value(QStringLiteral("Position")))) {
        const qint64 ms = readAt.toMSecsSinceEpoch();
        const qint64 second = ms - ((ms % 1000) + 1000) % 1000;
        double elapsed = *position / 1e6;
        if (playing)
            elapsed -= (ms - second) / 1000.0 * rate;
        out["elapsedTime"] = elapsed;
        out["timestamp"] = dates::iso8601(dates::fromUnixSeconds(second / 1000.0));
    }
    return out;
}

nlohmann::json diff(const nlohmann::json& last, const nlohmann::json& next) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : next.items()) {
        const auto it = last.find(key);
        if (it == last.end() || *it != value)
            out[key] = value;
    }
    for (const auto& [key, value] : last.items()) {
        if (!next.contains(key))
            out[key] = nullptr;
    }
    return out;
}

} // namespace kivro::nowplaying
