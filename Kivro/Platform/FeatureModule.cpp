#include "Kivro/Platform/FeatureModule.h"

#include "Kivro/Platform/ModuleLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <QPluginLoader>

#include <map>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcModules, "com.nelu.kivro.modules")

struct Loaded {
    QObject* root = nullptr;
    QString error;
};

QMutex& mutex() {
    static QMutex instance;
    return instance;
}

QString& folderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString FeatureModule::folder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../lib/kivro"));
}

void FeatureModule::setFolder(const QString& folder) {
    folderOverride() = folder;
}

QObject* FeatureModule::load(const QString& fileName, QString* error) {
    QMutexLocker lock(&mutex());
    static std::map<QString, Loaded> modules; // by path
    const QString path = QDir(folder()).absoluteFilePath(fileName);
    auto found = modules.find(path);
    if (found == modules.end()) {
        Loaded loaded;
        // Kept: unloading a library that started threads of its own is not safe.
        auto* loader = new QPluginLoader(path);
        loaded.root = loader->instance();
        if (!loaded.root) {
            loaded.error = loader->errorString();
            qCWarning(lcModules).noquote() << "module" << path << "not loaded:" << loaded.error;
        } else {
            // Made on whichever thread first asked; it belongs with the application's objects.
            if (QCoreApplication::instance() &&
                loaded.root->thread() != QCoreApplication::instance()->thread())
                loaded.root->moveToThread(QCoreApplication::instance()->thread());
            // The module's copy of the core's logging writes through the app's.
            QLibrary library(loader->fileName());
            if (auto entry = reinterpret_cast<modulelogging::Entry>(library.resolve(modulelogging::kEntry)))
                entry(&log::write);
            qCDebug(lcModules).noquote() << "loaded" << loader->fileName();
        }
        found = modules.emplace(path, loaded).first;
    }
    if (!found->second.root && error)
        *error = found->second.error;
    return found->second.root;
}

QString FeatureModule::missingText(const QString& feature, const QString& fileName) {
    return QStringLiteral("%1 needs Kivro's module %2, which is missing or broken; reinstall Kivro")
        .arg(feature, fileName);
}

} // namespace kivro
