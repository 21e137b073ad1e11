#include "Kivro/AI/TurnstileView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPluginLoader>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcVerify, "com.nelu.kivro.verify")

QString& modulePathOverride() {
    static QString path;
    return path;
}
} // namespace

void TurnstileView::setModulePath(const QString& path) {
    modulePathOverride() = path;
}

QString TurnstileView::modulePath() {
    if (!modulePathOverride().isEmpty())
        return modulePathOverride();
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("../lib/kivro/kivro-turnstile.so"));
}

QWidget* TurnstileView::create(const QUrl& page, std::function<void(const QString&)> onToken,
                               std::function<void(const QString&)> onFailure, QWidget* parent,
                               QString* error) {
    // Loaded once and kept: unloading a module that started the web engine is not safe.
    static QPluginLoader* loader = new QPluginLoader(modulePath());
    auto* factory = qobject_cast<TurnstileViewFactory*>(loader->instance());
    if (!factory) {
        qCWarning(lcVerify).noquote() << "web view module not loaded:" << loader->errorString();
        if (error)
            *error = loader->errorString();
        return nullptr;
    }
    return factory->createView(page, std::move(onToken), std::move(onFailure), parent);
}

} // namespace kivro
