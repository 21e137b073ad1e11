#pragma once

#include "KivroCore/Mascot/Rarity.h"

#include <QColor>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace kivro {

// The rarity badge: "✦" for a shiny pet, then the rarity in capitals, on a tinted capsule. Painted
// by the card and shown as a widget by the unboxing page.
class RarityChip final : public QWidget {
    Q_OBJECT
public:
    RarityChip(Rarity rarity, bool shiny, QWidget* parent = nullptr);

    void set(Rarity rarity, bool shiny);

    static QColor color(Rarity rarity);
    static QString text(Rarity rarity, bool shiny);
    static QSizeF sizeFor(Rarity rarity, bool shiny);
    // Paints the chip with its top-left corner at `origin`.
    static void paint(QPainter& painter, QPointF origin, Rarity rarity, bool shiny);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Rarity m_rarity;
    bool m_shiny;
};

} // namespace kivro
