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

class KeepAwake;
class QuickTools;
class Settings;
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
    // The title's font at `scale` of its full size.
    static QFont titleFont(double scale = 1);
    bool titleFits(const QFont& font) const;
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

// The notch's tools tab: a feature's card (the focus timer's), then a grid of tiles for keep-awake, the
// microphone, the colour picker, screen text, the pet's quiet mode and sharing the pet.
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

    // `card` (may be null) is the large card beside the tiles; the panel takes it.
    ToolsPanel(Settings& settings, KeepAwake& keepAwake, QuickTools& quickTools, PetShare petShare,
               QWidget* card, QWidget* parent = nullptr);

    QWidget* card() const { return m_card; }
    // The tiles in grid order.
    const std::vector<ToolTile*>& tiles() const { return m_tiles; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTiles();
    void fitTitles();

    Settings& m_settings;
    KeepAwake& m_keepAwake;
    QuickTools& m_quickTools;
    PetShare m_share;
    QWidget* m_card;
    std::vector<ToolTile*> m_tiles;
};

} // namespace kivro
