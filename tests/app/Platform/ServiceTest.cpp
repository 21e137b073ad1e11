#include "Kivro/Platform/Service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace kivro {
namespace {

// A service of the tests' own, whose backend counts what it makes.
struct Probe {
    std::function<void()> onDestroy;
    ~Probe() {
        if (onDestroy)
            onDestroy();
    }
};

std::atomic<int> made{0};

} // namespace

template <> std::unique_ptr<Probe> Platform::backend::make<Probe>() {
    ++made;
    // Long enough that callers arriving together all find the slot empty without the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::make_unique<Probe>();
}

namespace {

class PlatformService : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::setService<Probe>(nullptr);
        made = 0;
    }
    void TearDown() override { Platform::setService<Probe>(nullptr); }
};

TEST_F(PlatformService, ThreadsAskingTogetherShareTheOneInstanceTheBackendMade) {
    std::vector<Probe*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Platform::service<Probe>(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(made, 1);
    for (Probe* probe : seen)
        EXPECT_EQ(probe, seen.front());
}

TEST_F(PlatformService, AReplacementServesUntilClearedAndTheOldOneMayReachTheServiceAsItGoes) {
    auto replacement = std::make_unique<Probe>();
    Probe* replacementAddress = replacement.get();
    Platform::setService(std::move(replacement));
    EXPECT_EQ(&Platform::service<Probe>(), replacementAddress);
    EXPECT_EQ(made, 0);

    // A service whose destructor asks for its own kind (a backend that unhooks from the others).
    auto next = std::make_unique<Probe>();
    Probe* nextAddress = next.get();
    Probe* seenByOld = nullptr;
    Platform::service<Probe>().onDestroy = [&] { seenByOld = &Platform::service<Probe>(); };
    Platform::setService(std::move(next));
    EXPECT_EQ(seenByOld, nextAddress);

    Platform::setService<Probe>(nullptr);
    Platform::service<Probe>();
    EXPECT_EQ(made, 1);
}

} // namespace
} // namespace kivro
