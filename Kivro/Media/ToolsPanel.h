#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QTimer;

namespace kivro {

class SymbolImage;

// One tile of the tools grid: a symbol on a circle (filled in `onColor` while on) and a title,
// on a rounded well that lightens under the pointer. A title longer than its room is cut with "…".
class ToolTile final : public QAbstractButton {
    Q_OBJECT
public:
    ToolTile(const QString& symbol, const QString& title, const QColor& onColor, QWidget* parent = nullptr);

    void setFace(const QString& symbol, const QString& title, bool on);
    const QString& symbol() const { return m_symbol; }
    QString title() const { return text(); }
    bool isOn() const { return m_on; }
    bool isHovering() const { return m_hovering; }
    // The title's font at `scale` of its full size.
    static QFont titleFont(double scale = 1);
    bool titleFits(const QFont& font) const;
    const QFont& shownTitleFont() const { return m_titleFont; }
    void setTitleFont(const QFont& font);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF titleRect() const;

    QString m_symbol;
    QColor m_onColor;
    QFont m_titleFont = titleFont();
    bool m_on = false;
    bool m_hovering = false;
};

// The focus timer's card: its phase, the time left and the buttons that drive it.
class FocusCard final : public QWidget {
    Q_OBJECT
public:
    explicit FocusCard(QWidget* parent = nullptr);

    QString title() const;
    QString timeText() const;
    QString todayText() const;
    // The titles of the buttons in the row, in order.
    QStringList buttonTitles() const;
    // The button titled `title`, or null.
    QAbstractButton* button(const QString& title) const;
    // Whether the time is drawn in the primary text colour (running) rather than the secondary.
    bool timeIsPrimary() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refreshTime();

    SymbolImage* m_symbol;
    QLabel* m_title;
    QLabel* m_today;
    QLabel* m_time;
    QWidget* m_buttons;
    QHBoxLayout* m_buttonRow;
    QTimer* m_tick;
};

// The notch's tools tab: the focus card, then a grid of tiles for keep-awake, the microphone, the
// colour picker, screen text, the pet's quiet mode and sharing the pet.
class ToolsPanel final : public QWidget {
    Q_OBJECT
public:
    // What the share tile offers, from the pet: its name, its card, its clips and the recording
    // of the notch.
    struct PetShare {
        struct Clip {
            QString title;
            std::function<void()> make;
        };
        std::function<QString()> name;
        std::function<void()> shareCard;
        std::vector<Clip> clips;
        std::function<void()> recordNotch;
    };

    explicit ToolsPanel(PetShare petShare, QWidget* parent = nullptr);

    FocusCard* focusCard() const { return m_focus; }
    // The tiles in grid order.
    const std::vector<ToolTile*>& tiles() const { return m_tiles; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTiles();
    void fitTitles();

    PetShare m_share;
    FocusCard* m_focus;
    std::vector<ToolTile*> m_tiles;
};

} // namespace kivro
