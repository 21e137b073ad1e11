#include "Kivro/Platform/linux/QtSystemClipboard.h"

#include "Kivro/Platform/ClipboardOwner.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/linux/DataControlClipboard.h"
#include "Kivro/Platform/linux/X11ClipboardWatch.h"
#include "Kivro/Platform/linux/X11SelectionReader.h"
#include "KivroCore/Memory/Capture/AppIdentity.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>

#include <xcb/xcb.h>

#include <unistd.h>

#include <utility>

namespace kivro {

Q_LOGGING_CATEGORY(lcSystemClipboard, "com.nelu.kivro.clipboard.system")

namespace {
// How long the owner may take to answer, or pause in the middle of handing its bytes over.
constexpr double kTransferWait = 2;

QClipboard* clipboard() {
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* current() {
    QClipboard* c = clipboard();
    return c ? c->mimeData(QClipboard::Clipboard) : nullptr;
}
} // namespace

QtSystemClipboard::QtSystemClipboard() {
    if (QClipboard* c = clipboard()) {
        connect(c, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                changed();
        });
    }
}

QtSystemClipboard::~QtSystemClipboard() = default;

void QtSystemClipboard::changed() {
    QClipboard* c = clipboard();
    if (m_written && c && c->ownsClipboard() && c->mimeData(QClipboard::Clipboard) == m_written)
        return;
    m_written = nullptr;
    ++m_changes;
    // A copy in one of Kivro's own windows, or any copy where no watch follows other programs (a
    // display of Qt's own, whose clipboard is this process's): its bytes are at hand.
    if (m_watching && c && (c->ownsClipboard() || !m_watch)) {
        if (const QMimeData* data = c->mimeData(QClipboard::Clipboard))
            emit copied(ClipboardCopy::of(*data, ownApp()));
    }
}

void QtSystemClipboard::watch(const QStringList& eagerFormats) {
    if (std::exchange(m_watching, true))
        return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    const xcb_setup_t* setup = xcb_get_setup(x11->connection());
    m_watch =
        X11ClipboardWatch::start(eagerFormats, setup->resource_id_base, setup->resource_id_mask,
                                 [this](std::shared_ptr<ClipboardCopy> copy) {
                                     QMetaObject::invokeMethod(
                                         this, [this, copy] { emit copied(copy); }, Qt::QueuedConnection);
                                 });
    if (!m_watch)
        qCWarning(lcSystemClipboard) << "the display tells of no clipboard changes (no XFixes); other "
                                        "programs' copies are not recorded";
}

bool QtSystemClipboard::ownerAnswers(double seconds) {
    QClipboard* c = clipboard();
    return c && (c->ownsClipboard() || Platform::clipboardOwner().answers(seconds));
}

std::optional<RunningApp> QtSystemClipboard::ownerApp() {
    QClipboard* c = clipboard();
    if (c && c->ownsClipboard())
        return ownApp();
    return Platform::clipboardOwner().app();
}

RunningApp QtSystemClipboard::ownApp() {
    RunningApp kivro;
    kivro.pid = ::getpid();
    kivro.appId = std::string(AppIdentity::kOwnAppId);
    kivro.name = QGuiApplication::applicationName().toStdString();
    return kivro;
}

QStringList QtSystemClipboard::formats() {
    const QMimeData* data = current();
    return data ? data->formats() : QStringList();
}

std::optional<QByteArray> QtSystemClipboard::data(const QString& format) {
    const QMimeData* mime = current();
    if (!mime)
        return std::nullopt;
    QByteArray bytes = mime->data(format);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::function<std::optional<QByteArray>()> QtSystemClipboard::reader(const QString& format) {
    QClipboard* c = clipboard();
    // Kivro's own offer is at hand; only an X display has another owner to ask.
    if (!c || c->ownsClipboard() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return SystemClipboard::reader(format);
    return [target = format.toStdString()] { return X11SelectionReader::read(target, kTransferWait); };
}

SystemClipboard::ContentsReader QtSystemClipboard::contentsReader() {
    // Asked on the display even when Kivro held the clipboard last, which the GUI thread then
    // serves: a copy another program made a moment ago may not have reached Qt yet.
    QClipboard* c = clipboard();
    if (!c || QGuiApplication::platformName() != QLatin1String("xcb"))
        return SystemClipboard::contentsReader();
    return {[]() -> std::optional<Contents> {
        std::optional<X11SelectionReader::Contents> read = X11SelectionReader::readAll(kTransferWait);
        if (!read)
            return std::nullopt;
        Contents contents;
        for (auto& [name, bytes] : *read)
            if (const QString format = QString::fromStdString(name); isDataFormat(format))
                contents.emplace_back(format, std::move(bytes));
        return contents;
    }};
}

void QtSystemClipboard::write(QMimeData* offer) {
    QClipboard* c = clipboard();
    if (!c) {
        delete offer;
        return;
    }
    if (!offer) {
        m_written = nullptr;
        c->clear(QClipboard::Clipboard);
        return;
    }
    m_written = offer;
    c->setMimeData(offer, QClipboard::Clipboard);
}

void QtSystemClipboard::copy(QMimeData* offer) {
    write(offer);
    // Counted here, once: Qt's own report of this offer is still passed over as Kivro's.
    ++m_changes;
    if (m_watching && offer)
        emit copied(ClipboardCopy::of(*offer, ownApp()));
}

namespace Platform::backend {
template <> std::unique_ptr<SystemClipboard> make<SystemClipboard>() {
    // XWayland's clipboard bridge works only while an X11 window has the focus; where the compositor
    // lets a client manage the clipboard, Kivro reads and sets it directly.
    if (DesktopSession::isWayland()) {
        if (auto control = WaylandDataControl::connect()) {
            qCInfo(lcSystemClipboard) << "the clipboard through the compositor's" << control->protocol();
            return std::make_unique<DataControlClipboard>(std::move(control));
        }
    }
    return std::make_unique<QtSystemClipboard>();
}
} // namespace Platform::backend

} // namespace kivro
