#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace kivro {

// One symbol drawn in one colour, centred in its box (a square of its size unless laid out larger),
// made at the ratio of the screen it is on each time it paints. A new symbol crossfades in over the
// old one.
class SymbolImage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCrossfadeMs = 150;

    explicit SymbolImage(double size, QWidget* parent = nullptr);
    // Shows `symbol` from the start.
    SymbolImage(const QString& symbol, double size, const QColor& color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, bool animated = true);
    void setColor(const QColor& color);
    // Height of the symbol in pixels.
    void setSize(double size);
    // Turned clockwise about its centre.
    void setRotation(double degrees);
    double size() const { return m_size; }
    const QString& symbol() const { return m_symbol; }
    const QColor& color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    QString m_symbol;
    QString m_previous;
    QColor m_color = Qt::white;
    double m_fade = 1;
    double m_rotation = 0;
    QVariantAnimation* m_animation;
};

} // namespace kivro
