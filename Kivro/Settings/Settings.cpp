#include "Kivro/Settings/Settings.h"

#include <cmath>

namespace kivro {

namespace {
std::string key8(const QString& key) {
    return key.toStdString();
}
} // namespace

Settings& Settings::shared() {
    static Settings* instance = new Settings(SettingsStore::defaultFile());
    return *instance;
}

Settings::Settings(const std::filesystem::path& file, QObject* parent)
    : QObject(parent), m_store(std::make_unique<SettingsStore>(file)) {}

bool Settings::contains(const QString& key) const {
    return m_store->contains(key8(key));
}

bool Settings::boolValue(const QString& key, bool fallback) const {
    return m_store->boolValue(key8(key), fallback);
}

qint64 Settings::intValue(const QString& key, qint64 fallback) const {
    return m_store->intValue(key8(key), fallback);
}

double Settings::doubleValue(const QString& key, double fallback) const {
    return m_store->doubleValue(key8(key), fallback);
}

QString Settings::stringValue(const QString& key, const QString& fallback) const {
    auto v = m_store->stringValue(key8(key));
    return v ? QString::fromStdString(*v) : fallback;
}

std::optional<QByteArray> Settings::dataValue(const QString& key) const {
    auto v = m_store->dataValue(key8(key));
    if (!v)
        return std::nullopt;
    return QByteArray(v->data(), static_cast<qsizetype>(v->size()));
}

std::optional<nlohmann::json> Settings::listValue(const QString& key) const {
    return m_store->listValue(key8(key));
}

std::optional<nlohmann::json> Settings::dictionaryValue(const QString& key) const {
    return m_store->dictionaryValue(key8(key));
}

void Settings::setBool(const QString& key, bool value) {
    if (m_store->boolValue(key8(key)) == value)
        return;
    m_store->setBool(key8(key), value);
    emit changed(key);
}

void Settings::setInt(const QString& key, qint64 value) {
    if (m_store->intValue(key8(key)) == value)
        return;
    m_store->setInt(key8(key), value);
    emit changed(key);
}

void Settings::setDouble(const QString& key, double value) {
    auto old = m_store->doubleValue(key8(key));
    if (old && *old == value && !m_store->intValue(key8(key)))
        return;
    m_store->setDouble(key8(key), value);
    emit changed(key);
}

void Settings::setString(const QString& key, const QString& value) {
    const std::string v = value.toStdString();
    if (m_store->stringValue(key8(key)) == v)
        return;
    m_store->setString(key8(key), v);
    emit changed(key);
}

void Settings::setData(const QString& key, const QByteArray& bytes) {
    const std::string v(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (m_store->dataValue(key8(key)) == v)
        return;
    m_store->setData(key8(key), v);
    emit changed(key);
}

std::optional<TimePoint> Settings::dateValue(const QString& key) const {
    return m_store->dateValue(key8(key));
}

void Settings::setDate(const QString& key, TimePoint value) {
    if (m_store->dateValue(key8(key)) == value || !std::isfinite(dates::referenceSeconds(value)))
        return;
    m_store->setDate(key8(key), value);
    emit changed(key);
}

void Settings::setList(const QString& key, const nlohmann::json& list) {
    if (m_store->listValue(key8(key)) == list)
        return;
    m_store->setList(key8(key), list);
    emit changed(key);
}

void Settings::setDictionary(const QString& key, const nlohmann::json& dictionary) {
    if (m_store->dictionaryValue(key8(key)) == dictionary)
        return;
    m_store->setDictionary(key8(key), dictionary);
    emit changed(key);
}

void Settings::remove(const QString& key) {
    if (!m_store->contains(key8(key)))
        return;
    m_store->remove(key8(key));
    emit changed(key);
}

} // namespace kivro
