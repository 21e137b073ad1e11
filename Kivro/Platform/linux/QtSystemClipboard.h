#pragma once

#include "Kivro/Platform/SystemClipboard.h"

#include <memory>

namespace kivro {

class X11ClipboardWatch;

// The CLIPBOARD selection through QClipboard. The change count follows `dataChanged` (XFixes
// selection events), minus the changes that are Kivro's own writes: those are recognised by the
// offer object, whether Qt reports them at once or later. Other programs' copies are announced by
// an X11ClipboardWatch, which reads them off the GUI thread; Kivro's own windows' copies from Qt.
class QtSystemClipboard final : public SystemClipboard {
    Q_OBJECT
public:
    QtSystemClipboard();
    ~QtSystemClipboard() override;

    std::uint64_t changeCount() const override { return m_changes; }
    bool ownerAnswers(double seconds) override;
    std::optional<RunningApp> ownerApp() override;
    QStringList formats() override;
    std::optional<QByteArray> data(const QString& format) override;
    // Another program's bytes cross the display on a connection of the reader's own.
    std::function<std::optional<QByteArray>()> reader(const QString& format) override;
    // On an X display the owner is waited for on the reading thread's own connection.
    ContentsReader contentsReader() override;
    void write(QMimeData* offer) override;
    void copy(QMimeData* offer) override;
    void watch(const QStringList& eagerFormats) override;

    // Kivro itself, as the owner of its own writes.
    static RunningApp ownApp();

private:
    void changed();

    std::uint64_t m_changes = 0;
    const QMimeData* m_written = nullptr;
    bool m_watching = false;
    std::unique_ptr<X11ClipboardWatch> m_watch;
};

} // namespace kivro
