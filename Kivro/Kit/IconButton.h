#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kivro {

// A round icon button: the symbol in `tint` at rest, in the text colour over a lighter circle
// while the pointer is on it. It is `size` × 2.4 wide and `size` × 2.1 high. Having no text, it is
// known by its help: its tooltip and, unless given one of its own, its accessible name.
class IconButton final : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString& symbol, const QString& help, double size, const QColor& tint,
               QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setHelp(const QString& help);
    void setTint(const QColor& tint);
    QColor glyphColor() const;
    // The circle behind the glyph (also the clickable area), in widget coordinates.
    QRectF circle() const;

    QSize sizeHint() const override;
    // The size of a button of glyph `size`.
    static QSize sizeFor(double size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    double m_size;
    QColor m_tint;
    bool m_hovering = false;
};

} // namespace kivro
