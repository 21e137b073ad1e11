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
#include <utility>

namespace kivro {

Q_LOGGING_CATEGORY(lcClipboard, "com.nelu.kivro.clipboard")

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
const QString kPlainText = QStringLiteral("text/plain");
const QString kPNG = QStringLiteral("image/png");
const QString kTIFF = QStringLiteral("image/tiff");

std::uint32_t bigEndian(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// A PNG as copied, less its text, time, resolution and colour profile chunks: what is kept is the
// pixels' own chunks, copied as they came, with no decoding. Nothing when the bytes are no whole PNG.
std::optional<QByteArray> plainPng(const QByteArray& bytes) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(signature))
        return std::nullopt;
    QByteArray out = signature;
    out.reserve(bytes.size());
    for (qsizetype at = signature.size(); at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes.constData() + at);
        if (length > std::uint32_t(bytes.size() - at - 12))
            return std::nullopt;
        const QByteArray type = bytes.mid(at + 4, 4);
        const qsizetype whole = 12 + qsizetype(length);
        // Critical chunks (upper-case first letter) and transparency are the picture itself.
        if ((type[0] >= 'A' && type[0] <= 'Z') || type == "tRNS")
            out.append(bytes.constData() + at, whole);
        if (type == "IEND")
            return out;
        at += whole;
    }
    return std::nullopt;
}

// The pixels alone, encoded afresh: for a picture that did not come as PNG.
std::optional<QByteArray> encodedPng(const QImage& decoded) {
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

// The picture of `bytes` at the least size its thumbnail needs, or whole when it is small; a null
// image for what is no picture or is larger than the reader may allocate.
QImage decodedSmall(QByteArray bytes, const char* format) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    // Read small or not, a picture larger than the reader would take whole is none the history keeps.
    const double megabytes = double(size.width()) * size.height() * 4 / (1024 * 1024);
    if (!size.isValid() ||
        (QImageReader::allocationLimit() > 0 && megabytes > QImageReader::allocationLimit()))
        return {};
    constexpr int kSide = 2 * ClipThumbnails::kPixels;
    if (size.isValid() && std::min(size.width(), size.height()) > kSide)
        reader.setScaledSize(size.scaled(kSide, kSide, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

// A copy as the history keeps it, read on the reader's thread: files, else text, else an image,
// whose PNG and digest are made here unless its bytes are known already. Nothing for a concealed
// copy or one with nothing to keep.
std::optional<ClipItem> ClipboardModel::itemOf(const ClipboardCopy& copy, Read& out) {
    QByteArray& png = out.png;
    QImage& decoded = out.decoded;
    const QStringList& formats = copy.formats();
    std::vector<std::string> types;
    for (const QString& format : formats)
        types.push_back(format.toStdString());
    const bool concealed = ClipboardMarkers::isConcealed(types, [&](std::string_view type) {
        auto bytes = copy.read(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())));
        return bytes ? std::optional<std::string>(bytes->toStdString()) : std::nullopt;
    });
    if (concealed)
        return std::nullopt;

    ClipItem clip;
    clip.id = clipids::make();
    clip.date = dates::now();
    // Only what the desktop names as the copy's maker.
    if (const auto& source = copy.source(); source && !source->name.empty())
        clip.sourceApp = source->name;

    if (formats.contains(kUriList)) {
        if (auto list = copy.read(kUriList)) {
            if (auto paths = ClipCapture::filePaths(std::string_view(list->constData(), list->size()))) {
                clip.kind = ClipItem::Kind::file;
                clip.text = std::move(*paths);
                return clip;
            }
        }
    }
    if (formats.contains(kPlainText)) {
        if (auto bytes = copy.read(kPlainText)) {
            const std::string_view raw(bytes->constData(), static_cast<std::size_t>(bytes->size()));
            if (auto kind = ClipCapture::textKind(raw)) {
                clip.kind = *kind;
                clip.text = ClipCapture::keptText(raw);
                return clip;
            }
        }
    }
    const QString type = formats.contains(kPNG) ? kPNG : formats.contains(kTIFF) ? kTIFF : QString();
    if (type.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> bytes = copy.read(type);
    if (!bytes)
        return std::nullopt;
    clip.kind = ClipItem::Kind::image;
    clip.text = clipids::make() + ".png";
    out.bytesKey = BytesKey(bytes->size(), qHash(QByteArrayView(*bytes), 0x9e3779b9u));
    {
        std::lock_guard lock(m_knownMutex);
        if (const auto known = m_knownBytes.find(*out.bytesKey); known != m_knownBytes.end()) {
            clip.digest = known->second;
            return clip;
        }
    }
    std::optional<QByteArray> kept;
    if (type == kPNG) {
        kept = plainPng(*bytes);
    } else {
        // Past the reader's allocation limit the image is refused, not decoded.
        QBuffer buffer(&*bytes);
        buffer.open(QIODevice::ReadOnly);
        decoded = QImageReader(&buffer, "tiff").read();
        kept = decoded.isNull() ? std::nullopt : encodedPng(decoded);
        if (kept)
            decoded = ClipThumbnails::squareOf(decoded, 2 * ClipThumbnails::kPixels);
    }
    if (!kept)
        return std::nullopt;
    clip.digest = RequestSigning::sha256Hex(
        std::string_view(kept->constData(), static_cast<std::size_t>(kept->size())));
    png = std::move(*kept);
    return clip;
}

ClipboardModel::ClipboardModel(Settings& settings, HUDModel& hud, SystemClipboard& clipboard,
                               std::filesystem::path directory, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_clipboard(clipboard),
      m_store(std::move(directory)), m_thumbnails(m_store.directory()),
      m_reader(std::make_unique<SerialExecutor>()), m_imageWriter(std::make_unique<SerialExecutor>()) {
    connect(&m_thumbnails, &ClipThumbnails::ready, this, &ClipboardModel::thumbnailReady);
    QPointer<ClipboardModel> self(this);
    m_store.setOnWritten([self](std::optional<SaveFailure> failure) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, failure] {
                if (!self)
                    return;
                if (failure) {
                    self->m_saveWhole = true;
                    emit self->saveFailed(*failure);
                } else {
                    self->m_saveWhole = false;
                    emit self->saved();
                }
            },
            Qt::QueuedConnection);
    });
    m_history = m_store.load();
}

ClipboardModel::~ClipboardModel() {
    // A copy still being read is let go; an image file it stored, named by no history, goes at the
    // next launch.
    for (const auto& reading : m_reading)
        if (const auto copy = reading.lock())
            copy->cancel();
    m_reader.reset();
    m_imageWriter.reset();
    m_store.flush();
}

bool ClipboardModel::enabled() const {
    return m_settings.value(Keys::clipboardEnabled);
}

void ClipboardModel::start() {
    if (std::exchange(m_started, true))
        return;
    connect(&m_clipboard, &SystemClipboard::copied, this, &ClipboardModel::copied);
    // What deciding on a copy needs at once; an image is read after, when it is what is kept.
    m_clipboard.watch({kUriList, kPlainText,
                       QString::fromUtf8(ClipboardMarkers::kPasswordHintType.data(),
                                         ClipboardMarkers::kPasswordHintType.size())});
}

void ClipboardModel::copied(std::shared_ptr<ClipboardCopy> copy) {
    // A copy made while switched off is never recorded later.
    if (!enabled())
        return;
    std::erase_if(m_reading, [](const std::weak_ptr<ClipboardCopy>& c) { return c.expired(); });
    m_reading.push_back(copy);
    const std::uint64_t serial = m_firstSerial + m_pending.size();
    m_pending.emplace_back();
    m_reader->post([this, serial, copy = std::move(copy)] {
        Read done;
        done.item = itemOf(*copy, done);
        QMetaObject::invokeMethod(
            this, [this, serial, done = std::move(done)]() mutable { read(serial, std::move(done)); },
            Qt::QueuedConnection);
    });
}

void ClipboardModel::read(std::uint64_t serial, Read read) {
    Pending pending;
    pending.item = std::move(read.item);
    pending.ready = true;
    if (!pending.item || pending.item->kind != ClipItem::Kind::image)
        return ready(serial, std::move(pending));
    // The same picture again costs no decoding and no file: it keeps the file it has.
    const ClipItem* known = m_history.item("image:" + *pending.item->digest);
    if (known && known->imageFileName()) {
        pending.item->text = known->text;
        pending.stored = true;
        if (read.bytesKey) {
            std::lock_guard lock(m_knownMutex);
            m_knownBytes[*read.bytesKey] = *pending.item->digest;
        }
        return ready(serial, std::move(pending));
    }
    // Known by its bytes, yet gone from the history meanwhile: nothing is left to keep it by.
    if (read.png.isEmpty()) {
        pending.item.reset();
        return ready(serial, std::move(pending));
    }
    if (read.bytesKey) {
        std::lock_guard lock(m_knownMutex);
        m_knownBytes[*read.bytesKey] = *pending.item->digest;
    }
    m_imageWriter->post([this, serial, pending = std::move(pending), png = std::move(read.png),
                         decoded = std::move(read.decoded)]() mutable {
        // What does not decode is no picture, and is not kept.
        pending.decoded = decoded.isNull() ? decodedSmall(png, "png") : std::move(decoded);
        if (pending.decoded.isNull()) {
            pending.item.reset();
        } else {
            const std::string_view bytes(png.constData(), static_cast<std::size_t>(png.size()));
            pending.stored = m_store.writeImage(pending.item->text, bytes);
        }
        QMetaObject::invokeMethod(
            this,
            [this, serial, pending = std::move(pending)]() mutable { ready(serial, std::move(pending)); },
            Qt::QueuedConnection);
    });
}

void ClipboardModel::ready(std::uint64_t serial, Pending pending) {
    if (serial < m_firstSerial || serial - m_firstSerial >= m_pending.size())
        return;
    m_pending[serial - m_firstSerial] = std::move(pending);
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
        record(std::move(*next.item), next.isCopy);
    }
}

void ClipboardModel::recordImage(Pending& pending) {
    ClipItem& clip = *pending.item;
    // The same picture copied twice before the first was listed keeps its first file.
    const ClipItem* known = m_history.item("image:" + *clip.digest);
    if (known && known->imageFileName() && known->text != clip.text) {
        if (pending.stored)
            m_store.deleteImage(clip.text);
        clip.text = known->text;
        pending.stored = true;
    }
    // A failed write still records the item; its row shows the placeholder.
    if (!pending.stored)
        qCWarning(lcClipboard) << "an image copy could not be stored";
    else if (!pending.decoded.isNull())
        m_thumbnails.make(clip.text, pending.decoded);
}

void ClipboardModel::record(ClipItem item, bool isCopy) {
    ClipboardChange change;
    change.item = std::move(item);
    // Listed once the journal holds it: what a crash leaves is what was shown.
    ++m_journaling;
    QPointer<ClipboardModel> self(this);
    auto listed = [self, change, isCopy] {
        if (!self)
            return;
        --self->m_journaling;
        self->discard(self->m_history.record(change.item));
        if (self->m_saveWhole)
            self->m_store.save(self->m_history);
        self->changed();
        if (isCopy)
            emit self->petSignal(MascotSignal::clipboardCopied());
    };
    if (m_saveWhole)
        return listed();
    m_store.append(change, [self, listed = std::move(listed)]() mutable {
        QMetaObject::invokeMethod(self.data(), std::move(listed), Qt::QueuedConnection);
    });
}

void ClipboardModel::journal(ClipboardChange change) {
    if (m_saveWhole)
        m_store.save(m_history);
    else
        m_store.append(std::move(change));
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

    ClipItem again = item;
    again.date = dates::now();
    enqueue(std::move(again), false);
    m_hud.show(
        {QStringLiteral("doc.on.clipboard.fill"), std::nullopt, QStringLiteral("Copied"), std::nullopt},
        kCopiedSeconds);
}

void ClipboardModel::togglePin(const ClipItem& item) {
    const auto known = std::find_if(m_history.items.begin(), m_history.items.end(),
                                    [&](const ClipItem& i) { return i.id == item.id; });
    if (known == m_history.items.end())
        return;
    known->pinned = !known->pinned;
    ClipboardChange change;
    change.kind = ClipboardChange::Kind::pin;
    change.id = item.id;
    change.pinned = known->pinned;
    journal(std::move(change));
    changed();
}

void ClipboardModel::remove(const ClipItem& item) {
    // `item` may be the history's own, gone once removed.
    ClipboardChange change;
    change.kind = ClipboardChange::Kind::remove;
    change.id = item.id;
    auto removed = m_history.remove(change.id);
    if (!removed)
        return;
    discard({*removed});
    journal(std::move(change));
    changed();
}

void ClipboardModel::clearUnpinned() {
    const std::vector<ClipItem> removed = m_history.clearUnpinned();
    if (removed.empty())
        return;
    discard(removed);
    ClipboardChange change;
    change.kind = ClipboardChange::Kind::clearUnpinned;
    journal(std::move(change));
    changed();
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

void ClipboardModel::discard(const std::vector<ClipItem>& items) {
    for (const ClipItem& item : items) {
        if (item.digest) {
            std::lock_guard lock(m_knownMutex);
            std::erase_if(m_knownBytes, [&](const auto& known) { return known.second == *item.digest; });
        }
        if (auto name = item.imageFileName()) {
            m_store.deleteImage(*name);
            m_thumbnails.remove(*name);
        }
    }
}

void ClipboardModel::changed(bool changed) {
    // Views hear only of a history that differs.
    if (changed)
        emit historyChanged();
}

bool ClipboardModel::busy() const {
    return !m_pending.empty() || m_journaling > 0;
}

void ClipboardModel::finishCapturing() {
    // Each stage hands on to the next through the GUI thread's queue: go round until all is done.
    do {
        m_reader->waitIdle();
        m_imageWriter->waitIdle();
        m_store.flush();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    } while (busy());
}

void ClipboardModel::finishSaving() {
    // A read still waiting for a busy owner is let go after a moment: quitting waits for no one.
    std::vector<std::shared_ptr<ClipboardCopy>> reading;
    for (const auto& copy : m_reading)
        if (auto held = copy.lock())
            reading.push_back(std::move(held));
    SerialExecutor letGo;
    const SerialExecutor::Ticket ticket = letGo.postAfter(kQuitWait, [reading] {
        for (const auto& copy : reading)
            copy->cancel();
    });
    finishCapturing();
    letGo.cancel(ticket);
    m_store.flush();
}

} // namespace kivro
