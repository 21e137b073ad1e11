#pragma once

#include <QColor>
#include <QImage>
#include <QObject>

#include <memory>
#include <vector>

class QWidget;

namespace kivro {

// Kivro's own full-screen overlays over a still grab of every screen: a crosshair with a magnifier
// that picks one pixel's colour, or a rectangle the user drags. Escape (or a click without a drag)
// cancels. One pick at a time; the overlays close before any signal comes. GUI thread only.
class ScreenPicker final : public QObject {
    Q_OBJECT
public:
    enum class Mode { color, area };

    explicit ScreenPicker(Mode mode, QObject* parent = nullptr);
    ~ScreenPicker() override;

    // Grabs the screens and shows the overlays; false when no screen could be grabbed.
    bool show();
    // The overlays, for tests.
    const std::vector<QWidget*>& windows() const { return m_windows; }

signals:
    // The pixel's colour, as the screen shows it (sRGB).
    void colorPicked(const QColor& color);
    // The dragged area in the screen's own pixels.
    void areaSelected(const QImage& image);
    void cancelled();

private:
    friend class PickerWindow;
    void finish();

    Mode m_mode;
    std::vector<QWidget*> m_windows;
    bool m_done = false;
};

} // namespace kivro
