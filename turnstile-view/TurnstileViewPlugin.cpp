#include "TurnstileViewPlugin.h"

#include "KivroCore/AI/VerifyMessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <unistd.h>

// Qt's own, exported by QtGui for the web engine; declared in a private header only.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace kivro {

namespace {
constexpr int kLoadTimeoutMs = 60000;

// The web engine draws through a GL context shared with one global context, which the app does not
// make at start (Qt::AA_ShareOpenGLContexts would, loading the GL driver before the first window):
// it is made here, before the first view, and the attribute set as the application would have. The
// app draws no GL before this, so no earlier context misses the sharing.
void shareOpenGLContexts() {
    if (qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}

// The page speaks to `window.webkit.messageHandlers.kivro.postMessage`; here that name forwards
// the message, as JSON text, to the channel object "kivro".
QString shimSource() {
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelScript.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelScript.readAll());
    source += QStringLiteral(R"JS(
(function () {
    var bridge = null;
    var waiting = [];
    function send(text) { if (bridge) bridge.post(text); else waiting.push(text); }
    if (typeof qt !== "undefined" && qt.webChannelTransport) {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.kivro;
            waiting.forEach(function (text) { bridge.post(text); });
            waiting = [];
        });
    }
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = window.webkit.messageHandlers || {};
    window.webkit.messageHandlers.kivro = {
        postMessage: function (body) {
            var text;
            try { text = JSON.stringify(body === undefined ? null : body); } catch (e) { text = "null"; }
            send(typeof text === "string" ? text : "null");
        }
    };
})();
)JS");
    return source;
}

// The receiving end of the channel. The channel reaches only the main frame; a message counts only
// while that frame shows the check page's own origin.
class Bridge final : public QObject {
    Q_OBJECT
public:
    Bridge(QWebEnginePage* page, QUrl origin, std::function<void(const QString&)> onToken)
        : QObject(page), m_page(page), m_origin(std::move(origin)), m_onToken(std::move(onToken)) {}

    Q_INVOKABLE void post(const QString& json) {
        if (!m_page || !sameOrigin(m_page->url(), m_origin))
            return;
        auto token = VerifyMessage::token(json.toStdString());
        if (!token)
            return;
        QMetaObject::invokeMethod(
            this, [onToken = m_onToken, text = QString::fromStdString(*token)] { onToken(text); },
            Qt::QueuedConnection);
    }

private:
    QPointer<QWebEnginePage> m_page;
    QUrl m_origin;
    std::function<void(const QString&)> m_onToken;
};

// Stays on the check page's origin: main-frame moves elsewhere and new windows are refused; the
// check's own frames load what they need.
class Page final : public QWebEnginePage {
public:
    Page(QUrl origin, QObject* parent) : QWebEnginePage(parent), m_origin(std::move(origin)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return !isMainFrame || sameOrigin(url, m_origin);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl m_origin;
};
} // namespace

QWidget* TurnstileViewPlugin::createView(const QUrl& pageUrl, std::function<void(const QString&)> onToken,
                                         std::function<void(const QString&)> onFailure, QWidget* parent) {
    // The renderer's sandbox cannot start as root (CI machines): only then it is turned off.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    shareOpenGLContexts();

    auto* view = new QWebEngineView(parent);
    view->setObjectName(QStringLiteral("turnstileView"));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    auto* page = new Page(pageUrl, view);
    page->setBackgroundColor(Qt::transparent);

    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("kivro"), new Bridge(page, pageUrl, std::move(onToken)));
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScript shim;
    shim.setName(QStringLiteral("kivro-message-handler"));
    shim.setSourceCode(shimSource());
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    page->scripts().insert(shim);
    view->setPage(page);

    // Our own time-out: a page still loading after 60 s is stopped and shows what it has.
    auto* timeout = new QTimer(view);
    timeout->setSingleShot(true);
    timeout->setInterval(kLoadTimeoutMs);
    QObject::connect(timeout, &QTimer::timeout, page, [page, onFailure] {
        page->triggerAction(QWebEnginePage::Stop);
        if (onFailure)
            onFailure(QStringLiteral("the page took too long"));
    });
    QObject::connect(page, &QWebEnginePage::loadStarted, timeout, qOverload<>(&QTimer::start));
    QObject::connect(page, &QWebEnginePage::loadFinished, timeout, &QTimer::stop);
    // Without a network the check page never comes: say so rather than wait on a blank view.
    QObject::connect(page, &QWebEnginePage::loadingChanged, view,
                     [onFailure](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && onFailure)
                             onFailure(info.errorString());
                     });
    view->load(pageUrl);
    return view;
}

} // namespace kivro

#include "TurnstileViewPlugin.moc"
