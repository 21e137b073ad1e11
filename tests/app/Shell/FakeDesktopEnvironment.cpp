#include "Kivro/App/Features.h"
#include "Kivro/App/WelcomePlug.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Settings/SettingsWindow.h"

#include "FakeDesktop.h"

#include <gtest/gtest.h>

namespace {
// No test of this program may reach the real desktop: fakes are in place before the first test,
// and a test that needs fresh ones installs its own.
class FakeDesktopEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        kivro::test::FakeDesktop::install();
        // The Settings window shows the features' sections as the app adds them.
        kivro::SettingsPages pages;
        kivro::Features::addSettingsPages(pages, kivro::Settings::shared());
        kivro::SettingsWindow::setPages(std::move(pages));
        kivro::Onboarding::setParts(kivro::welcomeParts());
    }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeDesktopEnvironment);
} // namespace
