#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivro {

// A Wayland client connection of Kivro's own to the compositor's data-control protocol
// (ext-data-control-v1, else zwlr_data_control_manager_v1, as KDE Plasma and wlroots desktops
// offer): the seat's clipboard read and set whichever window has the keyboard focus. XWayland
// hands the clipboard between X11 and Wayland only while an X11 window has the focus, and Kivro's
// windows take none.
// Events are read on a thread of the connection's own, so Kivro's selection is served even while
// the GUI thread waits, as it does when Kivro's own X11 window pastes it through XWayland.
class WaylandDataControl final : public QObject {
    Q_OBJECT
public:
    // Offered data: (MIME type, bytes) in the order offered.
    using Offer = std::vector<std::pair<QByteArray, QByteArray>>;
    // A selection of another client: its number (rises with each one) and its types.
    struct Selection {
        std::uint64_t number = 0;
        QStringList types;
    };

    // Nothing without a Wayland display or when it offers neither protocol. `display` is a socket
    // name or path; empty: WAYLAND_DISPLAY.
    static std::unique_ptr<WaylandDataControl> connect(const QByteArray& display = {});
    ~WaylandDataControl() override;

    static QStringList typesOf(const Offer& offer);

    // "ext-data-control-v1" or "wlr-data-control-unstable-v1".
    const char* protocol() const;
    // The selection another client holds now; number 0 and no types when Kivro's or none.
    Selection current() const;
    // Reads events from now on; `selectionChanged` is emitted from then.
    void start();

    // The bytes of `type` in another client's selection `number`: nothing once a newer selection
    // replaced it, when it cannot be read, or when no byte came for `idleSeconds`. With `cancelled`,
    // a stalled owner is waited for while its selection holds, until `cancelled` is set. Any thread.
    std::optional<QByteArray> receive(std::uint64_t number, const QByteArray& type, double idleSeconds,
                                      const std::atomic<bool>* cancelled = nullptr);

    // Makes `offer` the seat's selection, served until another client's replaces it; an empty
    // offer clears the selection. Neither is reported back as a change. Each serve raises `served`.
    void setSelection(Offer offer, std::shared_ptr<std::atomic<std::uint64_t>> served = {});

signals:
    // Another client set the selection `number` offering `types` (none: it was cleared). Emitted
    // on the reading thread.
    void selectionChanged(quint64 number, QStringList types);
    // The compositor closed the connection or the seat went away.
    void lost();

private:
    struct State;
    explicit WaylandDataControl(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace kivro
