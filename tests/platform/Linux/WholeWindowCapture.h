#pragma once

// Capture through the real accessibility bus, for tests that look at what it stored.
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Platform/Accessibility.h"

#include <QTest>

#include <chrono>
#include <string>

namespace kivro::test {

// The walk gets time to finish on a loaded machine: cut short by the app's budget it would store
// only part of the window, or nothing at all.
inline void readWindowsWhole(MemoryModel& model) {
    model.setEngineEnvironment([] {
        CaptureEngine::Environment env;
        env.readWindow = [](std::int32_t pid, AccessibilityWalkRules::Options options) {
            options.budget = std::chrono::seconds(30);
            return Platform::accessibility().focusedWindow(pid, options);
        };
        return env;
    });
}

// Waits until the window of `pid` on the bus ends with `lastText`: the bridge shows an app's
// labels a moment after its window maps.
inline bool waitForWindowText(qint64 pid, const std::string& lastText) {
    return QTest::qWaitFor(
        [&] {
            auto window = Platform::accessibility().focusedWindow(pid, {});
            return window && !window->nodes.empty() && window->nodes.back().text == lastText;
        },
        60000);
}

} // namespace kivro::test
