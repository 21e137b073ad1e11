#include "Kivro/Base/Settings.h"

#include <cmath>

namespace kivro {

Settings::Settings(const std::filesystem::path& file, QObject* parent)
    : QObject(parent), m_store(std::make_unique<SettingsStore>(file)) {}

SettingChannel& Settings::channelNamed(std::string_view name) {
    auto found = m_channels.find(name);
    if (found == m_channels.end())
        found = m_channels.emplace(std::string(name), new SettingChannel(this)).first;
    return *found->second;
}

std::optional<bool> Settings::looseSwitch(std::string_view name) const {
    if (auto b = m_store->boolValue(name))
        return b;
    if (auto d = m_store->doubleValue(name))
        return *d != 0;
    if (auto text = m_store->stringValue(name)) {
        const auto start = text->find_first_not_of(" \t\n");
        if (start == std::string::npos)
            return false;
        const char c = (*text)[start];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return std::nullopt;
}

bool Settings::saved(std::string_view name, bool ok) {
    const auto followed = m_channels.find(name);
    SettingChannel* channel = followed == m_channels.end() ? nullptr : followed->second;
    if (ok) {
        if (channel)
            emit channel->changed();
        emit changed();
        return true;
    }
    if (auto failure = m_store->lastFailure()) {
        if (channel)
            emit channel->saveFailed(*failure);
        emit saveFailed(*failure);
    }
    return false;
}

bool Settings::writeBool(std::string_view name, bool value) {
    if (m_store->boolValue(name) == value)
        return true;
    return saved(name, m_store->setBool(name, value));
}

bool Settings::writeInt(std::string_view name, qint64 value) {
    if (m_store->intValue(name) == value)
        return true;
    return saved(name, m_store->setInt(name, value));
}

bool Settings::writeDouble(std::string_view name, double value) {
    auto old = m_store->doubleValue(name);
    if (old && *old == value && !m_store->intValue(name))
        return true;
    if (!std::isfinite(value))
        return false;
    return saved(name, m_store->setDouble(name, value));
}

bool Settings::writeString(std::string_view name, const QString& value) {
    const std::string v = value.toStdString();
    if (m_store->stringValue(name) == v)
        return true;
    return saved(name, m_store->setString(name, v));
}

bool Settings::writeData(std::string_view name, const QByteArray& bytes) {
    const std::string v(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (m_store->dataValue(name) == v)
        return true;
    return saved(name, m_store->setData(name, v));
}

bool Settings::writeDate(std::string_view name, TimePoint value) {
    if (m_store->dateValue(name) == value)
        return true;
    if (!std::isfinite(dates::referenceSeconds(value)))
        return false;
    return saved(name, m_store->setDate(name, value));
}

bool Settings::writeList(std::string_view name, const nlohmann::json& list) {
    if (m_store->listValue(name) == list)
        return true;
    return saved(name, m_store->setList(name, list));
}

bool Settings::writeDictionary(std::string_view name, const nlohmann::json& dictionary) {
    if (m_store->dictionaryValue(name) == dictionary)
        return true;
    return saved(name, m_store->setDictionary(name, dictionary));
}

bool Settings::removeName(std::string_view name) {
    if (!m_store->contains(name))
        return true;
    return saved(name, m_store->remove(name));
}

} // namespace kivro
