#pragma once

#include "Kivro/Platform/ScreenCapture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

// A screen of one colour; or, with `failure` set, no screen at all.
class FakeScreenCapture final : public ScreenCapture {
public:
    std::unique_ptr<ScreenGrabber> open(const QRect& region) override {
        if (failure)
            throw ScreenCaptureError(*failure);
        opened = region;
        {
            std::lock_guard lock(m_mutex);
            m_openedAt = std::chrono::steady_clock::now();
        }
        return std::make_unique<Grabber>(region.size(), color, grabs, failAfter, *this);
    }

    // When each grab was asked for, from the last open(), on the steady clock the recorder paces
    // itself by.
    std::vector<std::chrono::steady_clock::duration> grabTimes() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::chrono::steady_clock::duration> times;
        for (const auto& at : m_grabTimes)
            times.push_back(at - m_openedAt);
        return times;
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
        Grabber(QSize size, QColor color, std::atomic<int>& grabs, std::optional<int> failAfter,
                FakeScreenCapture& owner)
            : m_image(size, QImage::Format_RGB32), m_grabs(grabs), m_failAfter(failAfter), m_owner(owner) {
            m_image.fill(color);
        }
        QImage grab() override {
            const auto now = std::chrono::steady_clock::now();
            if (m_failAfter && m_grabs >= *m_failAfter)
                throw ScreenCaptureError("The recorded area left the screen (was a screen removed?)");
            {
                std::lock_guard lock(m_owner.m_mutex);
                m_owner.m_grabTimes.push_back(now);
            }
            ++m_grabs;
            return m_image;
        }

    private:
        QImage m_image;
        std::atomic<int>& m_grabs;
        std::optional<int> m_failAfter;
        FakeScreenCapture& m_owner;
    };

    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_openedAt;
    std::vector<std::chrono::steady_clock::time_point> m_grabTimes;
};

} // namespace kivro
