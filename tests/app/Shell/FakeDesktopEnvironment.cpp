#include "Kivro/App/AppParts.h"
#include "Kivro/Base/Settings.h"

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
    void SetUp() override { kivro::test::FakeDesktop::install(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new FakeDesktopEnvironment);
} // namespace
