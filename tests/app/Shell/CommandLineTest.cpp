#include "Kivro/Shell/CommandLine.h"
#include "Kivro/Settings/Settings.h"
#include "Kivro/Shell/AppDelegate.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kivro;

namespace {
struct SwitchCase {
    const char* name;
    QStringList arguments;
    bool expand;
    bool noOnboarding;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class Switches : public ::testing::TestWithParam<SwitchCase> {};

const SwitchCase kSwitchCases[] = {
    {"none", {}, false, false},
    {"expand", {"--expand"}, true, false},
    {"noOnboarding", {"--no-onboarding"}, false, true},
    {"both", {"--no-onboarding", "--expand"}, true, true},
    {"upperCase", {"--Expand", "--NO-ONBOARDING"}, false, false},
    {"singleDash", {"-expand", "-no-onboarding"}, false, false},
    {"withValue", {"--expand=1", "--no-onboarding=true"}, false, false},
    {"bareWord", {"expand", "no-onboarding"}, false, false},
    {"padded", {" --expand", "--no-onboarding "}, false, false},
};
} // namespace

TEST_P(Switches, OnlyWholeExactArgumentsCount) {
    const SwitchCase& c = GetParam();
    QStringList arguments{"Kivro"};
    arguments += c.arguments;
    const CommandLine line = CommandLine::parse(arguments, QString::fromStdString(test::testHome().string()));
    EXPECT_EQ(line.expand, c.expand);
    EXPECT_EQ(line.noOnboarding, c.noOnboarding);
    EXPECT_TRUE(line.files.isEmpty());

    // A look-alike never keeps the tour closed; a real switch always does.
    Settings settings(test::testHome() / "settings.json");
    EXPECT_EQ(AppDelegate::wantsWelcomeTour(arguments, settings), !(c.expand || c.noOnboarding));
    settings.setBool("onboarded", true);
    EXPECT_FALSE(AppDelegate::wantsWelcomeTour(arguments, settings));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Switches, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HandsOverExistingSkinFilesAsAbsolutePathsInOrder) {
    const auto dir = test::makeTempDir("args");
    test::writeFile(dir / "b.tukskin", "{}");
    test::writeFile(dir / "A.TukSkin", "{}");
    test::writeFile(dir / "notes.txt", "x");
    test::writeFile(dir / "tukskin", "x");
    std::filesystem::create_directories(dir / "folder.tukskin");
    const QString base = QString::fromStdString(dir.string());

    const CommandLine line =
        CommandLine::parse({"Kivro", "b.tukskin", "--expand", base + "/A.TukSkin", "notes.txt",
                            "missing.tukskin", "folder.tukskin", "tukskin", "./sub/../b.tukskin", ""},
                           base);
    EXPECT_EQ(line.files, (QStringList{base + "/b.tukskin", base + "/A.TukSkin", base + "/b.tukskin"}));
    EXPECT_TRUE(line.expand);
}

TEST(CommandLine, UnsetOnboardedOpensTheTourAndANonBooleanCountsAsUnset) {
    Settings settings(test::testHome() / "settings.json");
    EXPECT_TRUE(AppDelegate::wantsWelcomeTour({"Kivro"}, settings));
    settings.setString("onboarded", "yes");
    EXPECT_TRUE(AppDelegate::wantsWelcomeTour({"Kivro"}, settings));
    settings.setBool("onboarded", false);
    EXPECT_TRUE(AppDelegate::wantsWelcomeTour({"Kivro"}, settings));
}
