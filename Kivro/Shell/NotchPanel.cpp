#include "Kivro/Shell/NotchPanel.h"

namespace kivro {

NotchPanel::NotchPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Kivro"));
    setGeometry(0, 0, 10, 10);
}

void NotchPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit pointerCrossed();
}

void NotchPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit pointerCrossed();
}

} // namespace kivro
