#include "Kivro/Platform/linux/DataControlClipboard.h"

#include "Kivro/Platform/linux/QtSystemClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <set>
#include <utility>

namespace kivro {

namespace {
const QString kPlainText = QStringLiteral("text/plain");
const QByteArray kUtf8Text = QByteArrayLiteral("text/plain;charset=utf-8");
const QByteArray kUtf8String = QByteArrayLiteral("UTF8_STRING");
const QString kQtImage = QStringLiteral("application/x-qt-image");

// Kivro's own X11 window copied: Qt holds the data, and XWayland would ask this very thread for it.
const QMimeData* ownWindowData() {
    QClipboard* c = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    return c && c->ownsClipboard() ? c->mimeData(QClipboard::Clipboard) : nullptr;
}
} // namespace

DataControlClipboard::DataControlClipboard(std::unique_ptr<WaylandDataControl> control)
    : m_control(std::move(control)), m_selection(m_control->current()) {
    connect(m_control.get(), &WaylandDataControl::selectionChanged, this,
            &DataControlClipboard::selectionChanged, Qt::QueuedConnection);
    m_control->start();
}

DataControlClipboard::~DataControlClipboard() {
    // No announcement reaches the reader once it is gone; the connection's thread ends last.
    disconnect(m_control.get(), nullptr, this, nullptr);
    m_eagerReader.reset();
}

void DataControlClipboard::watch(const QStringList& eagerFormats) {
    if (std::exchange(m_watching, true))
        return;
    m_eagerReader = std::make_unique<SerialExecutor>();
    WaylandDataControl* control = m_control.get();
    // On the connection's thread, as the compositor tells: the queued `selectionChanged` above may
    // come once a newer copy has replaced this one.
    connect(
        control, &WaylandDataControl::selectionChanged, this,
        [this, control, eagerFormats](quint64 number, const QStringList& types) {
            if (types.isEmpty())
                return;
            m_eagerReader->post([this, control, eagerFormats, number, types] {
                const QStringList formats = formatsOf(types);
                std::map<QString, std::optional<QByteArray>> read;
                for (const QString& format : eagerFormats)
                    if (formats.contains(format))
                        read[format] = control->receive(number, typeFor(format, types), kReadIdle);
                ClipboardCopy::Reader reader = [control, number, types](const QString& format,
                                                                        const std::atomic<bool>& cancelled) {
                    return control->receive(number, typeFor(format, types), kReadIdle, &cancelled);
                };
                auto copy = std::make_shared<ClipboardCopy>(formats, std::nullopt, std::move(read),
                                                            std::move(reader));
                QMetaObject::invokeMethod(
                    this,
                    [this, copy] {
                        // The protocol names no client: the copy is the front app's, as the user sees it.
                        copy->setSource(Platform::frontApp().current());
                        emit copied(copy);
                    },
                    Qt::QueuedConnection);
            });
        },
        Qt::DirectConnection);
}

void DataControlClipboard::selectionChanged(quint64 number, const QStringList& types) {
    // Replaced meanwhile by Kivro's own write, or by a newer copy that is on its way here too.
    if (number != m_control->current().number)
        return;
    m_ours = false;
    m_offer.clear();
    m_selection = {number, types};
    m_read.clear();
    m_silent = false;
    // The protocol names no client: the copy is the front app's, as the user sees it.
    m_copier = Platform::frontApp().current();
    m_ownWindow = m_copier && m_copier->pid == QCoreApplication::applicationPid() && ownWindowData();
    ++m_changes;
}

bool DataControlClipboard::fromOwnWindow() const {
    return m_ownWindow && ownWindowData();
}

std::optional<QByteArray> DataControlClipboard::read(const QByteArray& type, double idleSeconds) {
    if (auto known = m_read.find(type); known != m_read.end())
        return known->second;
    if (m_silent)
        return std::nullopt;
    std::optional<QByteArray> bytes = m_control->receive(m_selection.number, type, idleSeconds);
    // One stalled transfer is enough: the next reads of this copy would stall as long.
    if (!bytes)
        m_silent = true;
    m_read[type] = bytes;
    return bytes;
}

bool DataControlClipboard::ownerAnswers(double seconds) {
    if (m_ours || fromOwnWindow() || m_selection.types.isEmpty())
        return true;
    const QStringList formats = formatsOf(m_selection.types);
    const QByteArray probe = formats.contains(kPlainText) ? typeFor(kPlainText, m_selection.types)
                             : m_selection.types.contains(QStringLiteral("image/png"))
                                 ? QByteArrayLiteral("image/png")
                                 : m_selection.types.first().toUtf8();
    return read(probe, seconds).has_value();
}

std::optional<RunningApp> DataControlClipboard::ownerApp() {
    if (m_ours)
        return QtSystemClipboard::ownApp();
    return m_copier;
}

QStringList DataControlClipboard::formats() {
    if (fromOwnWindow())
        return ownWindowData()->formats();
    if (m_ours)
        return formatsOf(WaylandDataControl::typesOf(m_offer));
    return formatsOf(m_selection.types);
}

std::optional<QByteArray> DataControlClipboard::data(const QString& format) {
    std::optional<QByteArray> bytes;
    if (fromOwnWindow()) {
        bytes = ownWindowData()->data(format);
    } else if (m_ours) {
        const QByteArray type = typeFor(format, WaylandDataControl::typesOf(m_offer));
        for (const auto& [offeredType, offered] : m_offer)
            if (offeredType == type)
                bytes = offered;
    } else {
        const QByteArray type = typeFor(format, m_selection.types);
        if (m_selection.types.contains(QString::fromUtf8(type)))
            bytes = read(type, kReadIdle);
    }
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return bytes;
}

void DataControlClipboard::write(QMimeData* offer) {
    const std::unique_ptr<QMimeData> owned(offer);
    m_offer = owned ? offerOf(*owned) : WaylandDataControl::Offer();
    // The bytes are served from the copy: its serves are the offer's reads.
    const auto* counted = dynamic_cast<const CountedOffer*>(owned.get());
    m_control->setSelection(m_offer, counted ? counted->reads() : nullptr);
    m_ours = !m_offer.empty();
    m_selection = {};
    m_copier.reset();
    m_read.clear();
    m_silent = false;
    m_ownWindow = false;
}

void DataControlClipboard::copy(QMimeData* offer) {
    std::shared_ptr<ClipboardCopy> announced;
    if (m_watching && offer)
        announced = ClipboardCopy::of(*offer, QtSystemClipboard::ownApp());
    write(offer);
    ++m_changes;
    if (announced)
        emit copied(announced);
}

WaylandDataControl::Offer DataControlClipboard::offerOf(const QMimeData& offer) {
    WaylandDataControl::Offer out;
    std::set<QByteArray> seen;
    const auto add = [&](const QByteArray& type, const QByteArray& bytes) {
        if (seen.insert(type).second)
            out.emplace_back(type, bytes);
    };
    for (const QString& format : offer.formats()) {
        if (format == kQtImage) {
            const QImage image = qvariant_cast<QImage>(offer.imageData());
            QByteArray png;
            QBuffer buffer(&png);
            if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
                add(QByteArrayLiteral("image/png"), png);
            continue;
        }
        // Qt's other stand-ins mean nothing to other apps.
        if (format.startsWith(QLatin1String("application/x-qt-")))
            continue;
        add(format.toUtf8(), offer.data(format));
        if (format == kPlainText) {
            // QMimeData keeps text as UTF-8; native apps ask for it by this name first, X11 apps by
            // the other.
            add(kUtf8Text, offer.data(format));
            add(kUtf8String, offer.data(format));
        }
    }
    return out;
}

QByteArray DataControlClipboard::typeFor(const QString& format, const QStringList& types) {
    if (format == kPlainText) {
        for (const QByteArray& type : {kUtf8Text, kUtf8String, kPlainText.toUtf8()})
            if (types.contains(QString::fromUtf8(type)))
                return type;
    }
    return format.toUtf8();
}

QStringList DataControlClipboard::formatsOf(const QStringList& types) {
    QStringList formats = types;
    const bool utf8 =
        types.contains(QString::fromUtf8(kUtf8Text)) || types.contains(QString::fromUtf8(kUtf8String));
    if (utf8 && !types.contains(kPlainText))
        formats << kPlainText;
    return formats;
}

} // namespace kivro
