#pragma once

#include "Kivro/Platform/Accessibility.h"

#include <memory>

namespace kivro {

// AT-SPI through libatspi. libatspi is not thread-safe, so one thread owns it: it runs its own
// GLib main context, where libatspi's bus connection and event listeners live, and every call
// here posts a job to it and waits with a cap. Each request to an app gives up after 0.25 s.
// The bus has no system-wide focused element: the thread follows focus events and, when the one
// it saw is stale, searches the app's active window for the focused element. It follows the active
// window the same way, from window events, windows' active state and focus moving between apps,
// and looks over every app's windows for the active one when asked. A stuck bus holds up only that
// thread: the quit leaves it behind after a second.
class AtspiAccessibility final : public Accessibility {
    Q_OBJECT
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    bool isAvailable() override;
    std::optional<FieldRead> readFocusedField(const FieldQuery& query) override;
    void write(std::shared_ptr<const AccessibleHandle> element, std::string text, Placement placement,
               std::function<void(WriteResult)> done, double capSeconds) override;
    void focusOf(std::shared_ptr<const AccessibleHandle> element, std::function<void(Focus)> done,
                 double capSeconds) override;
    std::optional<WindowSnapshot> focusedWindow(std::int64_t pid,
                                                const AccessibilityWalkRules::Options& options) override;
    void watchWindowEvents(std::int64_t pid) override;
    std::optional<ActiveWindow> activeWindow() override;
    void lookForActiveWindow() override;

    struct Thread;

private:
    std::shared_ptr<Thread> m_thread;
};

} // namespace kivro
