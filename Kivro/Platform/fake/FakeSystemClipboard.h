#pragma once

#include "Kivro/Platform/SystemClipboard.h"

#include <QMimeData>

#include <map>
#include <memory>

namespace kivro {

// A clipboard the tests fill: `offer` is another program copying; `write` is Kivro's own write.
class FakeSystemClipboard final : public SystemClipboard {
    Q_OBJECT
public:
    std::uint64_t changeCount() const override { return changes; }
    bool ownerAnswers(double) override {
        ++ownerAsked;
        return answering;
    }
    std::optional<RunningApp> ownerApp() override { return owner; }
    QStringList formats() override {
        QStringList out;
        for (const auto& [type, bytes] : types)
            out << type;
        return out;
    }
    std::optional<QByteArray> data(const QString& format) override {
        ++reads;
        // Kivro's own offer, read from the copy as a backend that copies it serves it.
        if (const auto* counted = dynamic_cast<const CountedOffer*>(written.get()))
            ++*counted->reads();
        auto it = types.find(format);
        if (it == types.end() || it->second.isEmpty())
            return std::nullopt;
        return it->second;
    }
    void write(QMimeData* offer) override {
        written.reset(offer);
        types.clear();
        if (offer)
            for (const QString& format : offer->formats())
                types[format] = offer->data(format);
        ++writes;
        if (writesRaiseCount)
            ++changes;
    }
    void copy(QMimeData* offer) override {
        write(offer);
        if (!writesRaiseCount)
            ++changes;
        if (watching && offer)
            emit copied(ClipboardCopy::of(*offer, owner));
    }
    void watch(const QStringList& eagerFormats) override {
        watching = true;
        eager = eagerFormats;
    }

    // Another program's copy: the change count rises, and a watch is told. Its eager formats are
    // read at once; the others when asked, through `answering` (false: the owner never answers).
    void offer(std::map<QString, QByteArray> content) {
        types = std::move(content);
        ++changes;
        if (!watching)
            return;
        QStringList formats;
        std::map<QString, std::optional<QByteArray>> read;
        for (const auto& [type, bytes] : types) {
            formats << type;
            if (eager.contains(type))
                read[type] = bytes;
        }
        auto reader = [this, held = types](const QString& format, const std::atomic<bool>&) {
            ++reads;
            const auto it = held.find(format);
            return answering && it != held.end() ? std::optional<QByteArray>(it->second) : std::nullopt;
        };
        emit copied(std::make_shared<ClipboardCopy>(formats, owner, std::move(read), std::move(reader)));
    }

    std::uint64_t changes = 0;
    bool watching = false;
    QStringList eager;
    bool answering = true;
    std::optional<RunningApp> owner;
    // Some desktops report Kivro's own write as a change too.
    bool writesRaiseCount = false;
    int ownerAsked = 0;
    int reads = 0;
    int writes = 0;
    std::map<QString, QByteArray> types;
    std::unique_ptr<QMimeData> written;
};

} // namespace kivro
