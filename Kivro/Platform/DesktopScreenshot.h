#pragma once

#include "Kivro/Platform/Service.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kivro {

// The desktop's own screenshot tool and colour picker. In a Wayland session they are the one way an
// app may see the screen: XWayland shows an X11 client only the X11 windows, so a picture of its root
// window is black elsewhere. The desktop lets the user choose (an area, a pixel) and may ask for
// consent. Answers come later on the GUI thread, never inside the call.
class DesktopScreenshot : public QObject {
    Q_OBJECT
public:
    // The desktop gave what was asked, the user cancelled, the desktop has no such service, or it
    // failed.
    enum class Outcome { done, cancelled, missing, failed };
    struct Color {
        Outcome outcome = Outcome::failed;
        QColor color;
    };
    struct Picture {
        Outcome outcome = Outcome::failed;
        // The local file the desktop wrote the picture to.
        QString file;
    };

    using QObject::QObject;

    // Lets the user pick one pixel's colour anywhere on the screen.
    virtual void pickColor(QObject* context, std::function<void(const Color&)> done) = 0;
    // Lets the user take a picture of the screen, a window or an area with the desktop's own tool.
    virtual void takeScreenshot(QObject* context, std::function<void(const Picture&)> done) = 0;
    // Whether the desktop offers the service: unknown until it has answered, and false once a call
    // found none.
    virtual std::optional<bool> offered() const = 0;

signals:
    void offeredChanged();
};

namespace Platform {
template <> std::unique_ptr<DesktopScreenshot> backend::make<DesktopScreenshot>();
inline DesktopScreenshot& desktopScreenshot() {
    return service<DesktopScreenshot>();
}
inline void setDesktopScreenshot(std::unique_ptr<DesktopScreenshot> screenshot) {
    setService(std::move(screenshot));
}
} // namespace Platform

} // namespace kivro
