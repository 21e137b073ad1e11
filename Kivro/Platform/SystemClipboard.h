#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QMimeData;

namespace kivro {

// The desktop's clipboard (the CLIPBOARD selection; the primary selection is not read). GUI thread.
class SystemClipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Raised whenever another program puts something on the clipboard; Kivro's own writes through
    // `write` never raise it. Reading it costs no round trip.
    virtual std::uint64_t changeCount() const = 0;
    // Whether the clipboard's owner answers at all (one wait of at most `seconds`); true when there
    // is no owner. A silent owner's clipboard counts as empty.
    virtual bool ownerAnswers(double seconds) = 0;
    // The MIME types on offer.
    virtual QStringList formats() = 0;
    // The bytes of one type; nothing when they cannot be read or are empty.
    virtual std::optional<QByteArray> data(const QString& format) = 0;
    // Puts `offer` on the clipboard (taking it); null leaves the clipboard empty.
    virtual void write(QMimeData* offer) = 0;
};

namespace Platform {
SystemClipboard& systemClipboard();
void setSystemClipboard(std::unique_ptr<SystemClipboard> clipboard);
} // namespace Platform

} // namespace kivro
