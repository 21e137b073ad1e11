#pragma once

#include "Kivro/AI/TurnstileView.h"

#include <QObject>

namespace kivro {

// The web engine side of the human check, built as its own module so the app never links it.
class TurnstileViewPlugin final : public QObject, public TurnstileViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KivroTurnstileViewFactory_iid)
    Q_INTERFACES(kivro::TurnstileViewFactory)
public:
    QWidget* createView(const QUrl& page, std::function<void(const QString&)> onToken,
                        std::function<void(const QString&)> onFailure, QWidget* parent) override;
};

} // namespace kivro
