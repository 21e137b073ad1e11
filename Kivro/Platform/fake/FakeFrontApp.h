#pragma once

#include "Kivro/Platform/FrontApp.h"

#include <atomic>
#include <mutex>

namespace kivro {

class FakeFrontApp final : public FrontApp {
    Q_OBJECT
public:
    std::optional<RunningApp> current() override {
        std::lock_guard guard(m_mutex);
        return app;
    }
    void setApp(std::optional<RunningApp> value) {
        {
            std::lock_guard guard(m_mutex);
            app = std::move(value);
        }
        emit activated();
    }

    std::optional<RunningApp> app;

private:
    std::mutex m_mutex;
};

class FakeScreenLock final : public ScreenLock {
public:
    std::atomic<bool> locked = false;
    bool isLocked() override { return locked; }
};

} // namespace kivro
