#include "Kivro/App/AppParts.h"
#include "Kivro/App/Features.h"
#include "Kivro/App/WelcomePlug.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Settings/Updater.h"

#include "AppWindows.h"
#include "FakeDesktop.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivro::test {

AppParts& windowParts() {
    static QTemporaryDir folder;
    // Kept to the end of the run, as the windows are.
    static AppParts* parts = new AppParts(folder.filePath(QStringLiteral("settings.json")).toStdString());
    return *parts;
}

Settings& windowSettings() {
    return windowParts().settings();
}

} // namespace kivro::test

namespace {
// No test of this program may reach the real desktop: fakes are in place before the first test,
// and a test that needs fresh ones installs its own.
class FakeDesktopEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        kivro::test::FakeDesktop::install();
        kivro::Settings& settings = kivro::test::windowSettings();
        static const kivro::SettingsHooks hooks;
        // The Settings window shows the features' sections as the app adds them.
        kivro::SettingsPages pages;
        kivro::Features::addSettingsPages(kivro::test::windowParts(), pages);
        kivro::SettingsWindow::setUp({settings, hooks,
                                      [&settings]() -> kivro::Updater& {
                                          static kivro::Updater updater(settings, {});
                                          return updater;
                                      }},
                                     std::move(pages));
        kivro::Onboarding::setUp(settings, hooks, kivro::welcomeParts(kivro::test::windowParts()));
    }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeDesktopEnvironment);
} // namespace
