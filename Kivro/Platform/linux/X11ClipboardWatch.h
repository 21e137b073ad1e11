#pragma once

#include "Kivro/Platform/SystemClipboard.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kivro {

// Follows the owner of the CLIPBOARD selection on a display connection and thread of its own, as
// XFixes tells of each new one, and reads each copy's types and the bytes of `eagerFormats` right
// then, so a copy replaced a moment later is still had. Copies by Kivro's own windows (those of the
// connection whose resource ids `ownBase`/`ownMask` describe) are left to the toolkit.
class X11ClipboardWatch final {
public:
    using Announce = std::function<void(std::shared_ptr<ClipboardCopy>)>;

    // Nothing without a display or XFixes. `announce` is called on the watch's thread.
    static std::unique_ptr<X11ClipboardWatch> start(QStringList eagerFormats, std::uint32_t ownBase,
                                                    std::uint32_t ownMask, Announce announce);
    ~X11ClipboardWatch();

    // The MIME types that the X targets `targets` stand for: the targets that are types, and plain
    // text also when it is offered only under an X name.
    static QStringList formatsOf(const QStringList& targets);
    // The target read for `format` among `targets`: plain text from its UTF-8 forms first.
    static QByteArray targetFor(const QString& format, const QStringList& targets);

private:
    struct State;
    explicit X11ClipboardWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace kivro
