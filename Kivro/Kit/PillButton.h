#pragma once

#include <QAbstractButton>

namespace kivro {

// A capsule button with a symbol and a one-line title: accent-filled with black content when
// prominent, otherwise a well that lightens under the pointer.
class PillButton final : public QAbstractButton {
    Q_OBJECT
public:
    PillButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    bool isHovering() const { return m_hovering; }
    // What the capsule is filled with now.
    QColor fillColor() const;
    // What the symbol and title are drawn in.
    QColor contentColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    bool m_prominent;
    bool m_hovering = false;
};

} // namespace kivro
