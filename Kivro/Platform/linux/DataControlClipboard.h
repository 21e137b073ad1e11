#pragma once

#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Platform/linux/WaylandDataControl.h"
#include "KivroCore/Support/SerialExecutor.h"

#include <map>
#include <memory>

namespace kivro {

// The seat's clipboard through the compositor's data-control protocol, in a Wayland session whose
// compositor offers it (KDE Plasma, wlroots desktops): every copy is seen as it is made, in native
// Wayland apps and X11 apps alike, and Kivro's writes reach native apps at once. The protocol names
// no copying client, so a copy is credited to the app in front when the compositor announces it.
// GUI thread.
class DataControlClipboard final : public SystemClipboard {
    Q_OBJECT
public:
    // Seconds a transfer may stall before the owner counts as silent.
    static constexpr double kReadIdle = 2.0;

    explicit DataControlClipboard(std::unique_ptr<WaylandDataControl> control);
    ~DataControlClipboard() override;

    std::uint64_t changeCount() const override { return m_changes; }
    bool ownerAnswers(double seconds) override;
    std::optional<RunningApp> ownerApp() override;
    QStringList formats() override;
    std::optional<QByteArray> data(const QString& format) override;
    void write(QMimeData* offer) override;
    void copy(QMimeData* offer) override;
    void watch(const QStringList& eagerFormats) override;

    // What `offer` puts on the seat: its types with their bytes, an image as PNG, and text also
    // under the UTF-8 names other apps ask for first.
    static WaylandDataControl::Offer offerOf(const QMimeData& offer);
    // The type read for `format` among the offered `types`: plain text from its UTF-8 form first.
    static QByteArray typeFor(const QString& format, const QStringList& types);
    // The formats `types` stand for: plain text also when it is offered only under a UTF-8 name.
    static QStringList formatsOf(const QStringList& types);

private:
    void selectionChanged(quint64 number, const QStringList& types);
    std::optional<QByteArray> read(const QByteArray& type, double idleSeconds);
    bool fromOwnWindow() const;

    std::unique_ptr<WaylandDataControl> m_control;
    std::uint64_t m_changes = 0;
    // Another app's selection, who was in front when it came, and what was read of it.
    WaylandDataControl::Selection m_selection;
    std::optional<RunningApp> m_copier;
    std::map<QByteArray, std::optional<QByteArray>> m_read;
    bool m_silent = false;
    bool m_ownWindow = false;
    // Kivro's own selection, while it holds.
    bool m_ours = false;
    WaylandDataControl::Offer m_offer;
    // Reads each announced copy's eager formats as it comes, before a next can replace it.
    bool m_watching = false;
    std::unique_ptr<SerialExecutor> m_eagerReader;
};

} // namespace kivro
