#pragma once

#include "KivroCore/Support/Dates.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <limits>
#include <string_view>
#include <type_traits>
#include <variant>

namespace kivro {

// How a setting's value is written in settings.json. The encodings are the file's; a key only
// picks one.
enum class SettingEncoding {
    boolean,
    // Written as a Bool; read also from a number (on unless 0) or a text (on when it starts with
    // Y, T or a digit 1 to 9), the way hand-edited files and older builds wrote switches.
    looseBoolean,
    integer,
    real,
    text,
    data,
    date,
    list,
    dictionary,
};

// What a read does with a stored number outside a key's bounds.
enum class OutOfBounds {
    clamp,
    // The stored number counts as damaged: the key's default stands in for it.
    fallback,
};

namespace settingkey {
template <typename T> constexpr SettingEncoding encodingOf() {
    if constexpr (std::is_same_v<T, bool>)
        return SettingEncoding::boolean;
    else if constexpr (std::is_same_v<T, qint64>)
        return SettingEncoding::integer;
    else if constexpr (std::is_same_v<T, double>)
        return SettingEncoding::real;
    else if constexpr (std::is_same_v<T, QString>)
        return SettingEncoding::text;
    else if constexpr (std::is_same_v<T, QByteArray>)
        return SettingEncoding::data;
    else if constexpr (std::is_same_v<T, TimePoint>)
        return SettingEncoding::date;
    else
        static_assert(sizeof(T) == 0, "a JSON key names its encoding: ListKey or DictionaryKey");
}

// What a key keeps as its default: switches and numbers keep theirs, a text keeps UTF-8, and the
// rest have none (a read answers "not set").
template <typename T>
using Default =
    std::conditional_t<std::is_arithmetic_v<T>, T,
                       std::conditional_t<std::is_same_v<T, QString>, std::string_view, std::monostate>>;
} // namespace settingkey

// One setting: its name in settings.json, its type, its default and, for a number, its bounds.
// Declared once (Kivro/Base/SettingKeys.h); every reader and writer goes through `Settings` with it.
template <typename T, SettingEncoding E = settingkey::encodingOf<T>()> struct SettingKey {
    using Value = T;
    static constexpr SettingEncoding encoding = E;
    // Switches, numbers and texts always have a value; the rest may be "not set".
    static constexpr bool hasDefault = !std::is_same_v<settingkey::Default<T>, std::monostate>;

    std::string_view name;
    settingkey::Default<T> fallback{};
    settingkey::Default<T> low = lowest();
    settingkey::Default<T> high = highest();
    OutOfBounds outOfBounds = OutOfBounds::clamp;

    static constexpr settingkey::Default<T> lowest() {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
            return std::numeric_limits<T>::lowest();
        else
            return {};
    }
    static constexpr settingkey::Default<T> highest() {
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
            return std::numeric_limits<T>::max();
        else
            return {};
    }
};

// The key's name in settings.json, as widgets and logs name it.
template <typename K> QString settingName(const K& key) {
    return QString::fromUtf8(key.name.data(), static_cast<qsizetype>(key.name.size()));
}

using ListKey = SettingKey<nlohmann::json, SettingEncoding::list>;
using DictionaryKey = SettingKey<nlohmann::json, SettingEncoding::dictionary>;
using LooseSwitchKey = SettingKey<bool, SettingEncoding::looseBoolean>;

// Where a key's stored value that could not be read is kept aside, as it was and in whatever type
// it had, so it can still be rescued after the key is written afresh (`Settings::keepAside`).
struct AsideKey {
    std::string_view name;
};

} // namespace kivro
