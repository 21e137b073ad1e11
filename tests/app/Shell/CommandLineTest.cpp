#include "Kivro/App/CommandLine.h"
#include "Kivro/App/AppDelegate.h"
#include "Kivro/Settings/Settings.h"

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

TEST(CommandLine, TakesTheActionToHandOverButNotAfterDoubleDash) {
    EXPECT_EQ(CommandLine::parse({"Kivro", "--action", "write"}, "/tmp").action, "write");
    EXPECT_EQ(CommandLine::parse({"Kivro", "--expand", "--action=edit"}, "/tmp").action, "edit");
    EXPECT_EQ(CommandLine::parse({"Kivro", "--", "--action", "write"}, "/tmp").action, "");
}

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

namespace {
struct CheckCase {
    const char* name;
    QStringList arguments;
    CommandLine::Check::Action action;
    bool verbose;
    // The key action to run, or what the usage error must say.
    const char* shortcutAction = "";
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class Checks : public ::testing::TestWithParam<CheckCase> {};

using Action = CommandLine::Check::Action;
const CheckCase kCheckCases[] = {
    {"nothing", {}, Action::run, false},
    {"switchesAndFiles", {"--expand", "Moss.tukskin", "--no-onboarding", "notes.txt"}, Action::run, false},
    {"verbose", {"--verbose"}, Action::run, true},
    {"help", {"--help"}, Action::help, false},
    {"unknownBesideHelp", {"--bogus", "-h"}, Action::usageError, false},
    {"version", {"-v"}, Action::version, false},
    // The toolkit takes its own options out later; they are no error here.
    {"toolkitOptions",
     {"-platform", "offscreen", "--style=Fusion", "-reverse", "-display", ":3", "Moss.tukskin"},
     Action::run,
     false},
    {"fileAfterDoubleDash", {"--", "-odd.tukskin", "--help"}, Action::run, false},
    {"unknown", {"--bogus"}, Action::usageError, false},
    // Look-alikes of the switches are refused rather than silently ignored.
    {"upperCase", {"--Expand"}, Action::usageError, false},
    {"singleDash", {"-expand"}, Action::usageError, false},
    {"withValue", {"--no-onboarding=true"}, Action::usageError, false},
    {"toolkitSwitchWithValue", {"-reverse=1"}, Action::usageError, false},
    {"action", {"--action", "dictate", "--no-onboarding"}, Action::run, false, "dictate"},
    {"actionInline", {"--action=clipboard"}, Action::run, false, "clipboard"},
    {"unknownAction",
     {"--action", "Write"},
     Action::usageError,
     false,
     "unknown action \"Write\"; the actions are: clipboard, write, dictate, edit"},
    {"actionWithoutName", {"--action"}, Action::usageError, false, "Missing value after '--action'"},
    {"twoActions",
     {"--action", "write", "--action=edit"},
     Action::usageError,
     false,
     "one --action at a time"},
};
} // namespace

TEST_P(Checks, DecideBetweenRunningAndAnswering) {
    const CheckCase& c = GetParam();
    QStringList arguments{"/usr/bin/Kivro"};
    arguments += c.arguments;
    const CommandLine::Check check = CommandLine::check(arguments);
    EXPECT_EQ(check.action, c.action);
    EXPECT_EQ(check.verbose, c.verbose);
    switch (c.action) {
    case Action::run:
        EXPECT_EQ(check.exitCode, 0);
        EXPECT_EQ(check.shortcutAction, QString(c.shortcutAction));
        break;
    case Action::help:
        EXPECT_TRUE(check.text.startsWith("Usage: Kivro [options] [files...]\n")) << check.text.toStdString();
        EXPECT_TRUE(check.text.contains("--no-onboarding"));
        EXPECT_TRUE(check.text.contains("--action <name>"));
        for (const char* line : {"  clipboard   Open the clipboard history\n", "  write       ",
                                 "  dictate     ", "  edit        "})
            EXPECT_TRUE(check.text.contains(line)) << line << "\n" << check.text.toStdString();
        EXPECT_EQ(check.exitCode, 0);
        break;
    case Action::version:
        EXPECT_TRUE(check.text.startsWith("Kivro ")) << check.text.toStdString();
        EXPECT_EQ(check.exitCode, 0);
        break;
    case Action::usageError:
        EXPECT_TRUE(check.text.startsWith("Kivro: ")) << check.text.toStdString();
        EXPECT_TRUE(check.text.contains("\nUsage: Kivro [options]")) << check.text.toStdString();
        EXPECT_TRUE(check.text.contains(c.shortcutAction)) << check.text.toStdString();
        EXPECT_EQ(check.exitCode, 2);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Checks, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });
