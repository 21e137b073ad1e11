#pragma once

#include "Kivro/Platform/Service.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <stdexcept>

namespace kivro {

// The screen could not be captured; what() says why in plain words.
class ScreenCaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Grabs one region of the screen again and again, with the pointer drawn in. Lives on the one
// thread that opened it.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The region now, in device pixels. Throws ScreenCaptureError.
    virtual QImage grab() = 0;
};

// Screen capture for the notch recording. open() may be called on any thread; the grabber it
// returns stays on that thread.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // `region` is in device pixels of the whole desktop. Throws ScreenCaptureError (no display,
    // a region off the screen).
    virtual std::unique_ptr<ScreenGrabber> open(const QRect& region) = 0;
};

namespace Platform {
template <> std::unique_ptr<ScreenCapture> backend::make<ScreenCapture>();
inline ScreenCapture& screenCapture() {
    return service<ScreenCapture>();
}
inline void setScreenCapture(std::unique_ptr<ScreenCapture> capture) {
    setService(std::move(capture));
}
} // namespace Platform

} // namespace kivro
