#pragma once

#include "Kivro/Base/NotchTab.h"

#include <QAbstractButton>
#include <QRectF>
#include <QWidget>

#include <map>

namespace kivro {

class NotchState;
class NotchStatus;

// The row of tab buttons in the expanded notch. A click selects its tab; the selected button is
// bright over a lighter capsule. The edit tab has no button, so while it is selected none is marked.
class TabBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kUnreadDot = 5;

    TabBar(NotchState& state, NotchStatus& status, QWidget* parent = nullptr);

    // Where the chat's unread dot sits on a button's rectangle: its top-trailing corner, 5 in and
    // 3 down.
    static QRectF unreadDot(const QRectF& button);

    QAbstractButton* button(NotchTab tab) const;

private:
    NotchState& m_state;
    std::map<NotchTab, QAbstractButton*> m_buttons;
};

} // namespace kivro
