#include "FakeDesktop.h"

#include <gtest/gtest.h>

namespace {
// No test of this program may reach the real desktop: fakes are in place before the first test,
// and a test that needs fresh ones installs its own.
class FakeDesktopEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { kivro::test::FakeDesktop::install(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeDesktopEnvironment);
} // namespace
