#pragma once

#include "Kivro/Platform/Service.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace kivro {

// Loads the plugin modules of one folder, each once; the process's one loader is
// Platform::moduleLoader(). Any thread.
class ModuleLoader final {
public:
    // Empty `folder`: ../lib/kivro from the program's bin folder.
    explicit ModuleLoader(QString folder = {});

    // Where the modules are looked for.
    QString folder() const;

    // As FeatureModule::load(). Dropping the loader keeps what it loaded: a module that started its
    // libraries' threads is never unloaded.
    QObject* load(const QString& fileName, QString* error = nullptr);

private:
    struct Loaded {
        QObject* root = nullptr;
        QString error;
    };

    const QString folder_;
    QMutex mutex_;
    std::map<QString, Loaded> modules_; // by path
};

namespace Platform {
template <> std::unique_ptr<ModuleLoader> backend::make<ModuleLoader>();
inline ModuleLoader& moduleLoader() {
    return service<ModuleLoader>();
}
inline void setModuleLoader(std::unique_ptr<ModuleLoader> loader) {
    setService(std::move(loader));
}
} // namespace Platform

// A feature whose libraries are heavy lives in a plugin module beside the app
// (lib/kivro/kivro-<name>.so, found as ../lib/kivro from the program's bin folder), loaded the
// first time the feature is used, so a start pays only for what it shows.
class FeatureModule final {
public:
    FeatureModule() = delete;

    // The module's plugin object, loaded once and kept for the process's life (a module that
    // started its libraries' threads is never unloaded). Null with `error` set to the loader's
    // reason when the file is missing or does not load; the miss is logged once. Any thread.
    static QObject* load(const QString& fileName, QString* error = nullptr) {
        return Platform::moduleLoader().load(fileName, error);
    }

    // The module's interface `T` (declared with Q_DECLARE_INTERFACE), or null as load().
    template <class T> static T* get(const QString& fileName, QString* error = nullptr) {
        QObject* root = load(fileName, error);
        T* found = root ? qobject_cast<T*>(root) : nullptr;
        if (root && !found && error)
            *error = QStringLiteral("%1 is not the expected module").arg(fileName);
        return found;
    }

    // The text shown where the user asked for `feature` and its module is missing.
    static QString missingText(const QString& feature, const QString& fileName);
};

} // namespace kivro
