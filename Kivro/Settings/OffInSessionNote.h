#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace kivro {

class DesktopScreenshot;

// The line in Settings that lists what is off in this session and why: in a Wayland session whose
// desktop offers no screenshot portal, the colour picker and screen text. Hidden while nothing is.
class OffInSessionNote final : public QWidget {
    Q_OBJECT
public:
    // `screenshot` is asked only in a Wayland session; null elsewhere.
    explicit OffInSessionNote(DesktopScreenshot* screenshot, QWidget* parent = nullptr);

    // The note's text for `screenshot`, empty when nothing is off.
    static QString text(const DesktopScreenshot* screenshot);

private:
    void refresh();

    DesktopScreenshot* m_screenshot;
    QLabel* m_label;
};

} // namespace kivro
