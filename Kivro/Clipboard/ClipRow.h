#pragma once

#include "KivroCore/Clipboard/ClipItem.h"
#include "KivroCore/Support/Dates.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace kivro {

class ClipboardModel;
struct AppActions;
class ElidedLabel;
class IconButton;

// One history item in the clipboard panel: its icon, one-line preview, pin and age. A click (or
// "Copy") runs `action`; the context menu pins, opens a web link, deletes, or puts files on the
// shelf through `actions`. The panel keeps a row
// while its item stays in the history and hands it the item's newer state.
class ClipRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 26;

    ClipRow(ClipItem item, ClipboardModel& model, const AppActions& actions, std::function<void()> action,
            QWidget* parent = nullptr);

    const ClipItem& item() const { return m_item; }
    // The same item (same id) as the history now holds it: only what differs is redrawn.
    void setItem(ClipItem item);
    // Shows the image item's thumbnail once the model has it.
    void refreshIcon();
    // Rewrites the age when it reads differently at `now`; returns when it next will.
    TimePoint refreshTime(TimePoint now);
    bool isHovering() const { return m_hovering; }
    bool pinShown() const;
    // The context menu's entries, in order ("" is the divider).
    QStringList menuEntries() const;
    // Runs the context menu entry with that title.
    void trigger(const QString& entry);
    // The web address "Open Link" opens: only http and https, as stored (untrimmed).
    static std::optional<QUrl> openableLink(const ClipItem& item);
    // The age as shown.
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPixmap icon() const;
    void setHovering(bool hovering);
    void showPin();

    ClipItem m_item;
    ClipboardModel& m_model;
    const AppActions& m_actions;
    std::function<void()> m_action;
    bool m_hovering = false;
    QLabel* m_icon;
    ElidedLabel* m_preview;
    IconButton* m_pin;
    QLabel* m_time;
    // When the age was last written and when it next reads differently.
    TimePoint m_timeWritten, m_timeDue;
};

} // namespace kivro
