#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <QtPlugin>

#include <functional>

namespace kivro {

// Makes the web view of the human check. It lives in a plugin module beside the app, so the app
// itself never links the web engine and carries none of it until the check is first shown.
class TurnstileViewFactory {
public:
    virtual ~TurnstileViewFactory() = default;
    // A view that loads `page` (60 s at most) and hands each token the page posts from its own
    // origin's main frame to `onToken`, on the GUI thread. A page that cannot be loaded in time
    // goes to `onFailure` with the web engine's reason.
    virtual QWidget* createView(const QUrl& page, std::function<void(const QString&)> onToken,
                                std::function<void(const QString&)> onFailure, QWidget* parent) = 0;
};

// The human check's page in a web view, from the plugin module kivro-turnstile.so.
class TurnstileView final {
public:
    static constexpr const char* kModule = "kivro-turnstile.so";

    TurnstileView() = delete;

    // The view, or null with `error` set when the module cannot be loaded.
    static QWidget* create(const QUrl& page, std::function<void(const QString&)> onToken,
                           std::function<void(const QString&)> onFailure, QWidget* parent,
                           QString* error = nullptr);
};

} // namespace kivro

#define KivroTurnstileViewFactory_iid "com.nelu.kivro.TurnstileViewFactory/2"
Q_DECLARE_INTERFACE(kivro::TurnstileViewFactory, KivroTurnstileViewFactory_iid)
