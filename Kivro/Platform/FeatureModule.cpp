#include "Kivro/Platform/FeatureModule.h"

#include "Kivro/Platform/ModuleLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QPluginLoader>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcModules, "com.nelu.kivro.modules")
} // namespace

ModuleLoader::ModuleLoader(QString folder) : folder_(std::move(folder)) {}

QString ModuleLoader::folder() const {
    if (!folder_.isEmpty())
        return folder_;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../lib/kivro"));
}

QObject* ModuleLoader::load(const QString& fileName, QString* error) {
    QMutexLocker lock(&mutex_);
    const QString path = QDir(folder()).absoluteFilePath(fileName);
    auto found = modules_.find(path);
    if (found == modules_.end()) {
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
        found = modules_.emplace(path, loaded).first;
    }
    if (!found->second.root && error)
        *error = found->second.error;
    return found->second.root;
}

// Loading a plugin is Qt's on every desktop, so the loader needs no backend of its own.
namespace Platform::backend {
template <> std::unique_ptr<ModuleLoader> make<ModuleLoader>() {
    return std::make_unique<ModuleLoader>();
}
} // namespace Platform::backend

QString FeatureModule::missingText(const QString& feature, const QString& fileName) {
    return QStringLiteral("%1 needs Kivro's module %2, which is missing or broken; reinstall Kivro")
        .arg(feature, fileName);
}

} // namespace kivro
