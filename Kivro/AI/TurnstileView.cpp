#include "Kivro/AI/TurnstileView.h"

#include "Kivro/Platform/FeatureModule.h"

#include <QLoggingCategory>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcVerify, "com.nelu.kivro.verify")
} // namespace

QWidget* TurnstileView::create(const QUrl& page, std::function<void(const QString&)> onToken,
                               std::function<void(const QString&)> onFailure, QWidget* parent,
                               QString* error) {
    QString missing;
    auto* factory = FeatureModule::get<TurnstileViewFactory>(QString::fromLatin1(kModule), &missing);
    if (!factory) {
        qCWarning(lcVerify).noquote() << "web view module not loaded:" << missing;
        if (error)
            *error = missing;
        return nullptr;
    }
    return factory->createView(page, std::move(onToken), std::move(onFailure), parent);
}

} // namespace kivro
