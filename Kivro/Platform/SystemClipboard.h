#pragma once

#include "Kivro/Platform/FrontApp.h"
#include "Kivro/Platform/Service.h"

#include <QByteArray>
#include <QMimeData>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivro {

// An offer that counts each time its bytes are asked for: by another program, through Qt, or by a
// backend that hands them out from a copy of its own and counts those serves into `reads()`. A
// paste's app has taken the text once it asked. Any thread.
class CountedOffer final : public QMimeData {
public:
    using Reads = std::shared_ptr<std::atomic<std::uint64_t>>;
    const Reads& reads() const { return m_reads; }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        ++*m_reads;
        return QMimeData::retrieveData(format, type);
    }

private:
    Reads m_reads = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// One copy as the desktop announced it. The bytes of the types its backend read as it was announced
// are at hand; the others are read when asked, from that copy alone: once another copy replaced it,
// they are gone. Any thread.
class ClipboardCopy final {
public:
    // Reads one type of this copy; waits for a busy owner while the copy is still on the clipboard,
    // until `cancelled` is set.
    using Reader =
        std::function<std::optional<QByteArray>(const QString& format, const std::atomic<bool>& cancelled)>;

    ClipboardCopy(QStringList formats, std::optional<RunningApp> source,
                  std::map<QString, std::optional<QByteArray>> read = {}, Reader reader = {})
        : m_formats(std::move(formats)), m_source(std::move(source)), m_read(std::move(read)),
          m_reader(std::move(reader)) {}
    // A copy whose every type is at hand (Kivro's own).
    static std::shared_ptr<ClipboardCopy> of(const QMimeData& data, std::optional<RunningApp> source) {
        std::map<QString, std::optional<QByteArray>> read;
        for (const QString& format : data.formats())
            read[format] = data.data(format);
        return std::make_shared<ClipboardCopy>(data.formats(), std::move(source), std::move(read));
    }

    // The MIME types on offer.
    const QStringList& formats() const { return m_formats; }
    // The app the desktop names as the copy's maker; nothing when it names none.
    const std::optional<RunningApp>& source() const { return m_source; }
    void setSource(std::optional<RunningApp> source) { m_source = std::move(source); }
    // The bytes of one type; nothing when it is not offered, cannot be read or is empty.
    std::optional<QByteArray> read(const QString& format) const {
        std::optional<QByteArray> bytes;
        if (const auto known = m_read.find(format); known != m_read.end())
            bytes = known->second;
        else if (m_reader && m_formats.contains(format) && !m_cancelled)
            bytes = m_reader(format, m_cancelled);
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        return bytes;
    }
    // Ends a read that waits, and every later one (at quit).
    void cancel() { m_cancelled = true; }

private:
    QStringList m_formats;
    std::optional<RunningApp> m_source;
    std::map<QString, std::optional<QByteArray>> m_read;
    Reader m_reader;
    std::atomic<bool> m_cancelled = false;
};

// The desktop's clipboard (the CLIPBOARD selection; the primary selection is not read). GUI thread.
class SystemClipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Raised whenever another program puts something on the clipboard, and by Kivro's own `copy`;
    // its writes through `write` never raise it. Reading it costs no round trip.
    virtual std::uint64_t changeCount() const = 0;
    // Whether the clipboard's owner answers at all (one wait of at most `seconds`); true when there
    // is no owner. A silent owner's clipboard counts as empty.
    virtual bool ownerAnswers(double seconds) = 0;
    // The app whose window holds the clipboard: Kivro for its own writes, else what the owner's
    // window tells (ClipboardOwner::app); nothing without an owner or when its window says nothing.
    virtual std::optional<RunningApp> ownerApp() = 0;
    // The MIME types on offer.
    virtual QStringList formats() = 0;
    // The bytes of one type; nothing when they cannot be read or are empty.
    virtual std::optional<QByteArray> data(const QString& format) = 0;
    // The same, as a function that reads them on whatever thread calls it, so a large type (an
    // image) crosses from its owner without holding the GUI thread. Here they are read at once.
    virtual std::function<std::optional<QByteArray>()> reader(const QString& format) {
        return [bytes = data(format)] { return bytes; };
    }
    using Contents = std::vector<std::pair<QString, QByteArray>>;
    // Every data format on the clipboard with its bytes, as a function that reads them on whatever
    // thread calls it, so an owner that takes its time is waited for without holding the GUI thread.
    // It gives nothing when the owner does not answer, as then what it holds could not be kept.
    struct ContentsReader {
        std::function<std::optional<Contents>()> read;
        bool atHand = false; // read already: the call costs no wait
    };
    // Here they are read at once, from an owner that answers within kAnswerWait.
    static constexpr double kAnswerWait = 0.3;
    virtual ContentsReader contentsReader() {
        std::optional<Contents> contents;
        if (ownerAnswers(kAnswerWait)) {
            contents.emplace();
            for (const QString& format : formats())
                if (isDataFormat(format))
                    if (std::optional<QByteArray> bytes = data(format))
                        contents->emplace_back(format, std::move(*bytes));
        }
        return {[contents = std::move(contents)] { return contents; }, true};
    }
    // Not the selection protocol's own targets, which every owner answers for itself, nor Qt's
    // stand-ins for images and colours.
    static bool isDataFormat(const QString& format) {
        static const QStringList protocol{"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE"};
        return !protocol.contains(format) && !format.startsWith(QLatin1String("application/x-qt-"));
    }
    // Puts `offer` on the clipboard (taking it); null leaves the clipboard empty.
    virtual void write(QMimeData* offer) = 0;
    // Puts `offer` (not null) on the clipboard as a copy the user made in Kivro ("Copy Path"): unlike
    // `write`, it raises the change count, so the history records it as any other program's copy.
    virtual void copy(QMimeData* offer) = 0;

    // From now on each copy another program makes, and Kivro's `copy`, is announced by `copied` as
    // the desktop tells of it, none left out however close they come; Kivro's `write` is not. The
    // bytes of `eagerFormats` are read off the GUI thread the moment a copy is announced, before a
    // next copy can replace it.
    virtual void watch(const QStringList& eagerFormats) = 0;

signals:
    // Emitted on the GUI thread in the order the copies were made.
    void copied(std::shared_ptr<kivro::ClipboardCopy> copy);
};

namespace Platform {
template <> std::unique_ptr<SystemClipboard> backend::make<SystemClipboard>();
inline SystemClipboard& systemClipboard() {
    return service<SystemClipboard>();
}
inline void setSystemClipboard(std::unique_ptr<SystemClipboard> clipboard) {
    setService(std::move(clipboard));
}
} // namespace Platform

} // namespace kivro
