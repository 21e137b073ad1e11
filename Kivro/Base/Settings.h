#pragma once

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/SettingKey.h"

#include "KivroCore/Support/SettingsStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace kivro {

// What a read of a key answers: a switch, number or text always has a value (its default when the
// file holds none of the key's type); data, dates, lists and dictionaries may be "not set".
template <typename K>
concept AnySettingKey = requires(const K& key) {
    K::encoding;
    key.name;
};

template <typename K>
using SettingValue = std::conditional_t<K::hasDefault, typename K::Value, std::optional<typename K::Value>>;

// One key's own signals (Settings::channel): whoever follows a key connects here and hears no other.
class SettingChannel final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A write altered the key's value.
    void changed();
    // A write of the key could not be saved, and the key keeps its value.
    void saveFailed(const kivro::SaveFailure& failure);
};

// The app's one way to read and write a setting, always through its key (Kivro/Base/SettingKeys.h).
// Wraps the typed SettingsStore; a write that alters a value is saved at once and then signalled on
// that key's channel. A write the disk refuses changes nothing and is signalled as the key's
// saveFailed, for the row the user changed to go back and say why. GUI thread only.
class Settings final : public QObject {
    Q_OBJECT
public:
    // A settings object on another file (tests).
    explicit Settings(const std::filesystem::path& file, QObject* parent = nullptr);

    // The key's value: a stored number outside its bounds is clamped (or, for a key whose bounds
    // mark damage, read as the default); a value of another type reads as not set.
    template <AnySettingKey K> SettingValue<K> value(const K& key) const {
        if constexpr (K::encoding == SettingEncoding::text)
            return find(key).value_or(qs(key.fallback));
        else if constexpr (K::hasDefault)
            return find(key).value_or(key.fallback);
        else
            return find(key);
    }

    // The stored value when the file holds one of the key's type, within bounds as `value` reads it.
    template <AnySettingKey K> std::optional<typename K::Value> find(const K& key) const;

    // True when the file holds anything under the key's name, of whatever type.
    template <AnySettingKey K> bool contains(const K& key) const { return m_store->contains(key.name); }

    // Writes the value (a number clamped into the key's bounds) and signals the key if it changed.
    // False when it could not be saved (signalled as saveFailed) or, not finite, was ignored.
    template <AnySettingKey K> bool set(const K& key, const typename K::Value& value);
    template <AnySettingKey K> bool remove(const K& key) { return removeName(key.name); }
    // Copies what the file holds under `key`, as it is, to `aside` (see AsideKey).
    template <AnySettingKey K> bool keepAside(const K& key, const AsideKey& aside) {
        return saved(aside.name, m_store->copy(key.name, aside.name));
    }

    // The key's signals, made when first asked for.
    template <AnySettingKey K> SettingChannel& channel(const K& key) { return channelNamed(key.name); }

    // Calls `fn` (with the key's new value, if it takes one) after every write that alters the key,
    // for as long as `context` lives.
    template <AnySettingKey K, typename F>
    QMetaObject::Connection watch(const K& key, const QObject* context, F fn) {
        return connect(&channel(key), &SettingChannel::changed, context, [this, key, fn = std::move(fn)] {
            if constexpr (std::is_invocable_v<F, SettingValue<K>>)
                fn(value(key));
            else
                fn();
        });
    }

    SettingsStore& store() { return *m_store; }
    const SettingsStore& store() const { return *m_store; }

signals:
    // Some key's value was altered, or could not be saved: what follows every key at once (the
    // save notices). One key is followed through its channel.
    void changed();
    void saveFailed(const kivro::SaveFailure& failure);

private:
    SettingChannel& channelNamed(std::string_view name);
    std::optional<bool> looseSwitch(std::string_view name) const;

    // Signals the outcome of a write of `name`; returns `ok`.
    bool saved(std::string_view name, bool ok);
    bool writeBool(std::string_view name, bool value);
    bool writeInt(std::string_view name, qint64 value);
    bool writeDouble(std::string_view name, double value);
    bool writeString(std::string_view name, const QString& value);
    bool writeData(std::string_view name, const QByteArray& bytes);
    bool writeDate(std::string_view name, TimePoint value);
    bool writeList(std::string_view name, const nlohmann::json& list);
    bool writeDictionary(std::string_view name, const nlohmann::json& dictionary);
    bool removeName(std::string_view name);

    std::unique_ptr<SettingsStore> m_store;
    // Owned as children; only keys someone follows have one.
    std::map<std::string, SettingChannel*, std::less<>> m_channels;
};

template <AnySettingKey K> std::optional<typename K::Value> Settings::find(const K& key) const {
    constexpr SettingEncoding e = K::encoding;
    if constexpr (e == SettingEncoding::boolean) {
        return m_store->boolValue(key.name);
    } else if constexpr (e == SettingEncoding::looseBoolean) {
        return looseSwitch(key.name);
    } else if constexpr (e == SettingEncoding::integer || e == SettingEncoding::real) {
        std::optional<typename K::Value> v;
        if constexpr (e == SettingEncoding::integer)
            v = m_store->intValue(key.name);
        else
            v = m_store->doubleValue(key.name);
        if (v && (*v < key.low || *v > key.high))
            v = key.outOfBounds == OutOfBounds::clamp ? std::clamp(*v, key.low, key.high) : key.fallback;
        return v;
    } else if constexpr (e == SettingEncoding::text) {
        auto v = m_store->stringValue(key.name);
        return v ? std::optional<QString>(QString::fromStdString(*v)) : std::nullopt;
    } else if constexpr (e == SettingEncoding::data) {
        auto v = m_store->dataValue(key.name);
        return v ? std::optional<QByteArray>(QByteArray(v->data(), static_cast<qsizetype>(v->size())))
                 : std::nullopt;
    } else if constexpr (e == SettingEncoding::date) {
        return m_store->dateValue(key.name);
    } else if constexpr (e == SettingEncoding::list) {
        return m_store->listValue(key.name);
    } else {
        return m_store->dictionaryValue(key.name);
    }
}

template <AnySettingKey K> bool Settings::set(const K& key, const typename K::Value& value) {
    constexpr SettingEncoding e = K::encoding;
    if constexpr (e == SettingEncoding::boolean || e == SettingEncoding::looseBoolean)
        return writeBool(key.name, value);
    else if constexpr (e == SettingEncoding::integer)
        return writeInt(key.name, std::clamp(value, key.low, key.high));
    else if constexpr (e == SettingEncoding::real)
        return writeDouble(key.name, std::clamp(value, key.low, key.high));
    else if constexpr (e == SettingEncoding::text)
        return writeString(key.name, value);
    else if constexpr (e == SettingEncoding::data)
        return writeData(key.name, value);
    else if constexpr (e == SettingEncoding::date)
        return writeDate(key.name, value);
    else if constexpr (e == SettingEncoding::list)
        return writeList(key.name, value);
    else
        return writeDictionary(key.name, value);
}

} // namespace kivro
