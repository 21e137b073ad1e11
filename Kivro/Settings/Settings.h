#pragma once

#include "KivroCore/Support/SettingsStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace kivro {

// The app's one way to read and write a setting. Wraps the typed SettingsStore and emits
// `changed(key)` after every write that alters a value. GUI thread only.
class Settings final : public QObject {
    Q_OBJECT
public:
    // The process's settings, on ~/.config/Kivro/settings.json.
    static Settings& shared();
    // A settings object on another file (tests).
    explicit Settings(const std::filesystem::path& file, QObject* parent = nullptr);

    bool contains(const QString& key) const;
    bool boolValue(const QString& key, bool fallback) const;
    qint64 intValue(const QString& key, qint64 fallback) const;
    double doubleValue(const QString& key, double fallback) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<TimePoint> dateValue(const QString& key) const;
    std::optional<nlohmann::json> listValue(const QString& key) const;
    std::optional<nlohmann::json> dictionaryValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& bytes);
    void setDate(const QString& key, TimePoint value);
    void setList(const QString& key, const nlohmann::json& list);
    void setDictionary(const QString& key, const nlohmann::json& dictionary);
    void remove(const QString& key);

    SettingsStore& store() { return *m_store; }
    const SettingsStore& store() const { return *m_store; }

signals:
    void changed(const QString& key);

private:
    std::unique_ptr<SettingsStore> m_store;
};

} // namespace kivro
