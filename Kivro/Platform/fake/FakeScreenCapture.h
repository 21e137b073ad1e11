#pragma once

#include "Kivro/Platform/ScreenCapture.h"

#include <atomic>
#include <optional>
#include <string>

namespace kivro {

// A screen of one colour; or, with `failure` set, no screen at all.
class FakeScreenCapture final : public ScreenCapture {
public:
    std::unique_ptr<ScreenGrabber> open(const QRect& region) override {
        if (failure)
            throw ScreenCaptureError(*failure);
        opened = region;
        return std::make_unique<Grabber>(region.size(), color, grabs, failAfter);
    }

    QColor color = Qt::darkCyan;
    std::optional<std::string> failure;
    // The screen goes away after this many grabs.
    std::optional<int> failAfter;
    QRect opened;
    std::atomic<int> grabs{0};

private:
    class Grabber final : public ScreenGrabber {
    public:
        Grabber(QSize size, QColor color, std::atomic<int>& grabs, std::optional<int> failAfter)
            : m_image(size, QImage::Format_RGB32), m_grabs(grabs), m_failAfter(failAfter) {
            m_image.fill(color);
        }
        QImage grab() override {
            if (m_failAfter && m_grabs >= *m_failAfter)
                throw ScreenCaptureError("The recorded area left the screen (was a screen removed?)");
            ++m_grabs;
            return m_image;
        }

    private:
        QImage m_image;
        std::atomic<int>& m_grabs;
        std::optional<int> m_failAfter;
    };
};

} // namespace kivro
