#include "Kivro/Clipboard/ClipboardModel.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/FrontApp.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "KivroCore/AI/RequestSigning.h"
#include "KivroCore/Clipboard/ClipCapture.h"
#include "KivroCore/Clipboard/ClipboardMarkers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace kivro {

Q_LOGGING_CATEGORY(lcClipboard, "com.nelu.kivro.clipboard")

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
const QString kPlainText = QStringLiteral("text/plain");
const QString kPNG = QStringLiteral("image/png");
const QString kTIFF = QStringLiteral("image/tiff");

// The pixels alone: text chunks, resolution and colour profile of the copied image are left out.
std::optional<QByteArray> plainPNG(const QImage& decoded) {
    QImage image(decoded.size(), decoded.format());
    if (image.isNull())
        return std::nullopt;
    const qsizetype line = std::min(image.bytesPerLine(), decoded.bytesPerLine());
    for (int y = 0; y < decoded.height(); ++y)
        std::memcpy(image.scanLine(y), decoded.constScanLine(y), static_cast<size_t>(line));
    image.setColorTable(decoded.colorTable());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return png;
}

// What the image reader found in a copy: its digest, and whether its PNG went to `fileName`.
struct ReadImage {
    std::optional<std::string> digest;
    QImage decoded;
    bool stored = false;
};

// The slow part of an image copy, off the GUI thread: decoding, the plain PNG, its digest and file.
ReadImage readImageData(QByteArray bytes, const char* format, ClipboardStore& store,
                        const std::string& fileName) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Past the reader's allocation limit the image is refused, not decoded.
    QImageReader reader(&buffer, format);
    ReadImage read;
    read.decoded = reader.read();
    if (read.decoded.isNull())
        return {};
    const std::optional<QByteArray> png = plainPNG(read.decoded);
    if (!png)
        return {};
    const std::string_view pngBytes(png->constData(), static_cast<std::size_t>(png->size()));
    read.digest = RequestSigning::sha256Hex(pngBytes);
    read.stored = store.writeImage(fileName, pngBytes);
    return read;
}
} // namespace

ClipboardModel::ClipboardModel(Settings& settings, HUDModel& hud, SystemClipboard& clipboard,
                               std::filesystem::path directory, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_clipboard(clipboard),
      m_store(std::move(directory)), m_thumbnails(m_store.directory()),
      m_sourceApp([this] { return copyingApp(); }), m_imageReader(std::make_unique<SerialExecutor>()) {
    connect(&m_thumbnails, &ClipThumbnails::ready, this, &ClipboardModel::thumbnailReady);
    m_saveSoon.setSingleShot(true);
    m_saveSoon.setInterval(0);
    connect(&m_saveSoon, &QTimer::timeout, this, &ClipboardModel::saveNow);
    QPointer<ClipboardModel> self(this);
    m_store.setOnWritten([self](std::optional<SaveFailure> failure) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, failure] {
                if (!self)
                    return;
                if (failure)
                    emit self->saveFailed(*failure);
                else
                    emit self->saved();
            },
            Qt::QueuedConnection);
    });
    m_history = m_store.load();
    // Whatever is on the clipboard at launch was copied before: it is not recorded.
    m_lastChange = m_clipboard.changeCount();
}

ClipboardModel::~ClipboardModel() {
    // An image still being read is let go; its file, named by no history, goes at the next launch.
    m_imageReader.reset();
    if (m_saveSoon.isActive())
        saveNow();
}

bool ClipboardModel::enabled() const {
    return m_settings.value(Keys::clipboardEnabled);
}

void ClipboardModel::start() {
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(kPollMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &ClipboardModel::poll);
    m_timer->start();
}

void ClipboardModel::poll() {
    const std::uint64_t count = m_clipboard.changeCount();
    if (count == m_lastChange)
        return;
    // Also while switched off: a copy made then is never recorded later.
    m_lastChange = count;
    if (!enabled())
        return;
    capture();
}

void ClipboardModel::capture() {
    // One bounded wait: an owner that hangs costs this tick, not the GUI thread's next seconds.
    if (!m_clipboard.ownerAnswers(kOwnerWait)) {
        qCInfo(lcClipboard) << "the clipboard's owner does not answer; the copy is not recorded";
        return;
    }
    readClip();
}

void ClipboardModel::readClip() {
    const QStringList formats = m_clipboard.formats();
    std::vector<std::string> types;
    for (const QString& format : formats)
        types.push_back(format.toStdString());
    const bool concealed = ClipboardMarkers::isConcealed(types, [this](std::string_view type) {
        auto bytes = m_clipboard.data(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())));
        return bytes ? std::optional<std::string>(bytes->toStdString()) : std::nullopt;
    });
    if (concealed)
        return;

    ClipItem clip;
    clip.id = clipids::make();
    clip.date = dates::now();
    clip.sourceApp = m_sourceApp ? m_sourceApp() : std::nullopt;

    if (formats.contains(kUriList)) {
        if (auto list = m_clipboard.data(kUriList)) {
            if (auto paths = ClipCapture::filePaths(std::string_view(list->constData(), list->size()))) {
                clip.kind = ClipItem::Kind::file;
                clip.text = std::move(*paths);
                enqueue(std::move(clip), true);
                return;
            }
        }
    }
    if (formats.contains(kPlainText)) {
        if (auto bytes = m_clipboard.data(kPlainText)) {
            const std::string_view raw(bytes->constData(), static_cast<std::size_t>(bytes->size()));
            if (auto kind = ClipCapture::textKind(raw)) {
                clip.kind = *kind;
                clip.text = ClipCapture::keptText(raw);
                enqueue(std::move(clip), true);
                return;
            }
        }
    }
    readImage(formats, std::move(clip));
}

void ClipboardModel::readImage(const QStringList& formats, ClipItem clip) {
    const QString type = formats.contains(kPNG) ? kPNG : formats.contains(kTIFF) ? kTIFF : QString();
    if (type.isEmpty())
        return;
    // Even the bytes come over on the worker: a large picture takes a while to cross the display.
    std::function<std::optional<QByteArray>()> bytes = m_clipboard.reader(type);
    clip.kind = ClipItem::Kind::image;
    clip.text = clipids::make() + ".png";
    const std::uint64_t serial = m_firstSerial + m_pending.size();
    m_pending.emplace_back();
    m_imageReader->post([this, serial, clip = std::move(clip), bytes = std::move(bytes),
                         format = type == kPNG ? "png" : "tiff"]() mutable {
        std::optional<QByteArray> data = bytes();
        ReadImage read = data ? readImageData(std::move(*data), format, m_store, clip.text) : ReadImage();
        Pending done;
        done.ready = true;
        done.decoded = std::move(read.decoded);
        done.stored = read.stored;
        if (read.digest) {
            clip.digest = std::move(read.digest);
            done.item = std::move(clip);
        }
        QMetaObject::invokeMethod(
            this, [this, serial, done = std::move(done)]() mutable { imageRead(serial, std::move(done)); },
            Qt::QueuedConnection);
    });
}

void ClipboardModel::imageRead(std::uint64_t serial, Pending read) {
    if (serial < m_firstSerial || serial - m_firstSerial >= m_pending.size())
        return;
    m_pending[serial - m_firstSerial] = std::move(read);
    recordReady();
}

void ClipboardModel::enqueue(ClipItem item, bool isCopy) {
    Pending pending;
    pending.item = std::move(item);
    pending.ready = true;
    pending.isCopy = isCopy;
    m_pending.push_back(std::move(pending));
    recordReady();
}

void ClipboardModel::recordReady() {
    while (!m_pending.empty() && m_pending.front().ready) {
        Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        ++m_firstSerial;
        if (!next.item)
            continue;
        if (next.item->kind == ClipItem::Kind::image)
            recordImage(next);
        record(std::move(*next.item));
        if (next.isCopy)
            emit petSignal(MascotSignal::clipboardCopied());
    }
}

void ClipboardModel::recordImage(Pending& pending) {
    ClipItem& clip = *pending.item;
    // The same picture copied again keeps its first file; the new one goes.
    const ClipItem* known = m_history.item("image:" + *clip.digest);
    if (known && known->imageFileName() && known->text != clip.text) {
        if (pending.stored)
            m_store.deleteImage(clip.text);
        clip.text = known->text;
        pending.stored = true;
    }
    // A failed write still records the item; its row shows the placeholder.
    if (pending.stored)
        m_thumbnails.make(clip.text, pending.decoded);
    else
        qCWarning(lcClipboard) << "an image copy could not be stored";
}

void ClipboardModel::record(ClipItem item) {
    discard(m_history.record(std::move(item)));
    save();
}

void ClipboardModel::copy(const ClipItem& item) {
    auto* offer = new QMimeData;
    const QString text = QString::fromStdString(item.text);
    switch (item.kind) {
    case ClipItem::Kind::text:
        offer->setText(text);
        break;
    case ClipItem::Kind::link:
        offer->setText(text);
        if (ClipCapture::isWebAddress(item.text))
            offer->setData(kUriList, text.toUtf8() + "\r\n");
        break;
    case ClipItem::Kind::image: {
        const QImage image = this->image(item);
        if (image.isNull()) {
            delete offer;
            offer = nullptr;
        } else {
            offer->setImageData(image);
        }
        break;
    }
    case ClipItem::Kind::file: {
        QList<QUrl> urls;
        for (const QString& path : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            urls << QUrl::fromLocalFile(path);
        offer->setUrls(urls);
        break;
    }
    }
    m_clipboard.write(offer);
    m_lastChange = m_clipboard.changeCount();

    ClipItem again = item;
    again.date = dates::now();
    enqueue(std::move(again), false);
    m_hud.show(
        {QStringLiteral("doc.on.clipboard.fill"), std::nullopt, QStringLiteral("Copied"), std::nullopt},
        kCopiedSeconds);
}

void ClipboardModel::togglePin(const ClipItem& item) {
    const bool known = std::any_of(m_history.items.begin(), m_history.items.end(),
                                   [&](const ClipItem& i) { return i.id == item.id; });
    m_history.togglePin(item.id);
    save(known);
}

void ClipboardModel::remove(const ClipItem& item) {
    auto removed = m_history.remove(item.id);
    if (removed)
        discard({*removed});
    save(removed.has_value());
}

void ClipboardModel::clearUnpinned() {
    const std::vector<ClipItem> removed = m_history.clearUnpinned();
    discard(removed);
    save(!removed.empty());
}

QImage ClipboardModel::thumbnail(const ClipItem& item) {
    const auto name = item.imageFileName();
    return name ? m_thumbnails.get(*name) : QImage();
}

QImage ClipboardModel::image(const ClipItem& item) const {
    const auto name = item.imageFileName();
    const auto path = name ? m_store.imagePath(*name) : std::nullopt;
    return path ? QImage(QString::fromStdString(path->string()), "png") : QImage();
}

std::optional<std::string> ClipboardModel::copyingApp() {
    std::optional<RunningApp> app = m_clipboard.ownerApp();
    if (!app || app->name.empty())
        app = Platform::frontApp().current();
    if (!app || app->name.empty())
        return std::nullopt;
    return app->name;
}

void ClipboardModel::discard(const std::vector<ClipItem>& items) {
    for (const ClipItem& item : items) {
        if (auto name = item.imageFileName()) {
            m_store.deleteImage(*name);
            m_thumbnails.remove(*name);
        }
    }
}

void ClipboardModel::save(bool changed) {
    // The store's copy of the history is taken on the next turn, once for a burst of changes: the
    // turn of a copy then costs no more with a long history than with an empty one.
    m_saveSoon.start();
    // Views hear only of a history that differs.
    if (changed)
        emit historyChanged();
}

void ClipboardModel::saveNow() {
    m_saveSoon.stop();
    m_store.save(m_history);
}

void ClipboardModel::finishCapturing() {
    m_imageReader->waitIdle();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void ClipboardModel::finishSaving() {
    finishCapturing();
    if (m_saveSoon.isActive())
        saveNow();
    m_store.flush();
}

} // namespace kivro
