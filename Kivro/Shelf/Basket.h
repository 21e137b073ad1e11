#pragma once

#include "Kivro/Base/PetView.h"
#include "Kivro/Platform/DelayedTask.h"
#include "KivroCore/Mascot/MascotSignal.h"

#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace kivro {

class Settings;
class ShelfModel;

// What the basket shows: a drag with files is over it; how many items the last drop carried.
class BasketState final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool targeted() const { return m_targeted; }
    int dropped() const { return m_dropped; }
    void setTargeted(bool targeted);
    void setDropped(int dropped);

signals:
    void changed();

private:
    bool m_targeted = false;
    int m_dropped = 0;
};

// The basket's card: the pet above "Drop here" (then thanks), on a dark rounded card whose border
// turns solid accent while files hover over it. Takes file drops.
class BasketView final : public QWidget {
    Q_OBJECT
public:
    BasketView(BasketState& state, const PetView::Maker& pet, QWidget* parent = nullptr);

    QString text() const;
    QColor textColor() const;
    // The rounded card on a view of `size`; its shadow falls outside.
    static QPainterPath cardShape(QSizeF size);
    // The pet on the card; null when none was handed in.
    PetView* pet() const { return m_pet; }

signals:
    // Files were dropped: their URLs, as the drop carried them.
    void dropped(const QList<QUrl>& urls);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void render();

    BasketState& m_state;
    PetView* m_pet;
};

// The floating drop target shown beside the pointer when the user shakes it while dragging files:
// files dropped on it go to the shelf as files dropped on the notch do, and it hides itself
// shortly after the drag ends. A frameless tool window, on top, never taking the focus, on every
// desktop. GUI thread only.
class Basket final : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 210;
    static constexpr int kHeight = 150;
    static constexpr int kLift = 24;
    static constexpr int kHideAfterDropMs = 900;
    static constexpr int kHideMs = 350;

    Basket(Settings& settings, ShelfModel& shelf, PetView::Maker pet, QObject* parent = nullptr);
    ~Basket() override;

    // "basketEnabled": on unless it holds false.
    bool enabled() const;
    // Shows the basket centred over `at` (global Qt coordinates, y downwards), its bottom edge 24
    // above the pointer.
    void show(QPointF at);
    // The mouse button went up (or a drop ended): hides the basket after a short while.
    void dragEnded();

    BasketState& state() { return m_state; }
    // The window, once first shown.
    QWidget* panel() const { return m_panel; }
    BasketView* view() const { return m_view; }
    bool hidePending() const { return m_hide.isPending(); }

signals:
    // The pet's cheer when the basket shows.
    void petSignal(const kivro::MascotSignal& signal);

private:
    void build();
    void drop(const QList<QUrl>& urls);

    Settings& m_settings;
    ShelfModel& m_shelf;
    PetView::Maker m_pet;
    BasketState m_state;
    QPointer<QWidget> m_panel;
    BasketView* m_view = nullptr;
    DelayedTask m_hide;
};

} // namespace kivro
