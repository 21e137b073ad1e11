#pragma once

#include "Kivro/Platform/DesktopScreenshot.h"

#include <QTimer>

namespace kivro {

// A desktop that answers every request in the next turn of the event loop with what the test set.
class FakeDesktopScreenshot final : public DesktopScreenshot {
    Q_OBJECT
public:
    Color color{Outcome::done, QColor(255, 128, 0)};
    Picture picture{Outcome::cancelled, QString()};
    std::optional<bool> offers = true;
    int colorRequests = 0;
    int screenshotRequests = 0;
    // Called as each request arrives, before it is answered.
    std::function<void()> onAsked;

    void pickColor(QObject* context, std::function<void(const Color&)> done) override {
        ++colorRequests;
        if (onAsked)
            onAsked();
        QTimer::singleShot(0, context, [done = std::move(done), answer = color] { done(answer); });
    }
    void takeScreenshot(QObject* context, std::function<void(const Picture&)> done) override {
        ++screenshotRequests;
        if (onAsked)
            onAsked();
        QTimer::singleShot(0, context, [done = std::move(done), answer = picture] { done(answer); });
    }
    std::optional<bool> offered() const override { return offers; }
    void setOffers(std::optional<bool> value) {
        offers = value;
        emit offeredChanged();
    }
};

} // namespace kivro
