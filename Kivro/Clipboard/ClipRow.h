#pragma once

#include "KivroCore/Clipboard/ClipItem.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace kivro {

class ClipboardModel;
class IconButton;

// One history item in the clipboard panel: its icon, one-line preview, pin and age. A click (or
// "Copy") runs `action`; the context menu pins, opens a web link or deletes.
class ClipRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 26;

    ClipRow(ClipItem item, ClipboardModel& model, std::function<void()> action, QWidget* parent = nullptr);

    const ClipItem& item() const { return m_item; }
    bool isHovering() const { return m_hovering; }
    bool pinShown() const;
    // The context menu's entries, in order ("" is the divider).
    QStringList menuEntries() const;
    // Runs the context menu entry with that title.
    void trigger(const QString& entry);
    // The web address "Open Link" opens: only http and https, as stored (untrimmed).
    static std::optional<QUrl> openableLink(const ClipItem& item);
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

    ClipItem m_item;
    ClipboardModel& m_model;
    std::function<void()> m_action;
    bool m_hovering = false;
    IconButton* m_pin;
};

} // namespace kivro
