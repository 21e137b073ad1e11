#include "Kivro/AI/AISettingsSection.h"
#include "Kivro/App/AIPlug.h"
#include "Kivro/App/AgentsPlug.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/App/CalendarPlug.h"
#include "Kivro/App/ChatPlug.h"
#include "Kivro/App/ClipboardPlug.h"
#include "Kivro/App/DictationPlug.h"
#include "Kivro/App/Features.h"
#include "Kivro/App/FocusTimerPlug.h"
#include "Kivro/App/MemoryPlug.h"
#include "Kivro/App/PetPlug.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Chat/RoutinesSettingsSection.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Clipboard/ClipboardSettingsSection.h"
#include "Kivro/Dictation/DictationSettingsSection.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/PetSettingsSection.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Pet/TypingMonitor.h"
#include "Kivro/Platform/fake/FakeCalendarStore.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeDesktopScreenshot.h"
#include "Kivro/Platform/fake/FakeHotKeys.h"
#include "Kivro/Platform/fake/FakeKeyMonitor.h"
#include "Kivro/Platform/fake/FakeKeyPresses.h"
#include "Kivro/Platform/fake/FakeSystemClipboard.h"
#include "Kivro/Platform/fake/FakeTrust.h"
#include "Kivro/Settings/LoginItem.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/SettingsView.h"
#include "Kivro/Settings/Updater.h"
#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Support/Paths.h"

#include "ScratchDisk.h"
#include "TestEnv.h"
#include "WaylandSessionEnv.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;

namespace {

// The desktop services the shared models hold on to are put in place once for the program.
struct Desktop {
    FakeTrust* trust;
    FakeKeyPresses* keys;
    FakeSystemClipboard* clipboard;
    FakeHotKeys* hotKeys;
    static Desktop& get() {
        static Desktop d = [] {
            Desktop out{};
            auto trust = std::make_unique<FakeTrust>();
            auto keys = std::make_unique<FakeKeyPresses>();
            auto clipboard = std::make_unique<FakeSystemClipboard>();
            out.trust = trust.get();
            out.keys = keys.get();
            out.clipboard = clipboard.get();
            auto hotKeys = std::make_unique<FakeHotKeys>();
            out.hotKeys = hotKeys.get();
            Platform::setHotKeys(std::move(hotKeys));
            Platform::setTrust(std::move(trust));
            Platform::setKeyPresses(std::move(keys));
            Platform::setSystemClipboard(std::move(clipboard));
            Platform::setCalendarStore(std::make_unique<FakeCalendarStore>());
            Platform::setClock(std::make_unique<FakeClock>());
            // The key's name follows the keyboard layout, which another test may change on the
            // shared display meanwhile.
            Platform::setKeyMonitor(std::make_unique<FakeKeyMonitor>());
            return out;
        }();
        return d;
    }
};

// How often each switch's owner heard its key, and how often the media keys were re-applied
// after a trust change.
struct Calls {
    int lyrics = 0;
    int bluetooth = 0;
    int hud = 0;
    int trustReapply = 0;
};

class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.trust->accessibility = true;
        desktop.trust->input = true;
        desktop.trust->accessibilityRequests = 0;
        settings.remove(Keys::hudReplace);
        settings.remove(Keys::reactToTyping);
        app.typingMonitor().apply();
        // The lengths the focus timer reads: its defaults.
        settings.remove(Keys::focusMinutes);
        settings.remove(Keys::restMinutes);
        Features::addSettingsPages(app, pages);
        hooks.applyHUD = [this] {
            ++calls.trustReapply;
            typingInstalledAtHUD = app.typingMonitor().isInstalled();
        };
        // The owners of these switches follow the key itself, as the lyrics, the headphone
        // notice and the media keys do.
        settings.watch(Keys::lyricsEnabled, &owners, [this] { ++calls.lyrics; });
        settings.watch(Keys::airpodsHUD, &owners, [this] { ++calls.bluetooth; });
        settings.watch(Keys::hudReplace, &owners, [this] { ++calls.hud; });
        hooks.basketAvailable = true;
    }
    SettingsEnvironment env() {
        return {settings, hooks, [this]() -> Updater& { return updater; }};
    }

    Desktop& desktop = Desktop::get();
    // The features' sections watch the app's settings themselves.
    AppParts app;
    Settings& settings = app.settings();
    SettingsHooks hooks;
    Updater updater{settings, updates::PublicKey{}};
    // The sections as the app adds them.
    SettingsPages pages;
    Calls calls;
    QObject owners;
    bool typingInstalledAtHUD = false;
};

} // namespace

TEST_F(SettingsFormTest, SectionsComeInTheirOrderAndEmptySlotsAreLeftOut) {
    SettingsView full(env(), pages);
    EXPECT_EQ(full.sectionTitles(),
              (QStringList{"Pet", "Notch", "Music & Headphones", "Volume & Brightness", "Clipboard",
                           "AI (beta)", "Dictation", "Briefs and nudges", "Memory (beta)", "AI Agents",
                           "Memory for AI apps", "Calendar", "Focus Timer", "General", "Updates", "About"}));
    EXPECT_NE(full.toggle("basketEnabled"), nullptr);

    // Without the media features, the focus timer and the basket.
    hooks = SettingsHooks{};
    SettingsPages barePages;
    addPetSettings(app, barePages, settings);
    addClipboardSettings(app, barePages, settings);
    addAISettings(app, barePages);
    addDictationSettings(app, barePages);
    addRoutinesSettings(barePages, settings);
    addMemorySettings(app, barePages, settings);
    addAgentsSettings(app, barePages);
    addCalendarSettings(app, barePages, settings);
    SettingsView bare(env(), barePages);
    EXPECT_EQ(bare.sectionTitles(),
              (QStringList{"Pet", "Notch", "Clipboard", "AI (beta)", "Dictation", "Briefs and nudges",
                           "Memory (beta)", "AI Agents", "Memory for AI apps", "Calendar", "General",
                           "Updates", "About"}));
    for (const char* key : {"basketEnabled", "lyricsEnabled", "airpodsHUD", "hudReplace"})
        EXPECT_EQ(bare.toggle(key), nullptr) << key;
    EXPECT_EQ(bare.focusStepper(), nullptr);
}

TEST_F(SettingsFormTest, AFeaturesSectionShowsInItsPlaceWhateverOrderItWasAddedIn) {
    SettingsPages reversed;
    addFocusTimerSettings(reversed, settings);
    addCalendarSettings(app, reversed, settings);
    addClipboardSettings(app, reversed, settings);
    addPetSettings(app, reversed, settings);
    SettingsView view(env(), reversed);
    EXPECT_EQ(view.sectionTitles(), (QStringList{"Pet", "Notch", "Clipboard", "Calendar", "Focus Timer",
                                                 "General", "Updates", "About"}));
}

TEST_F(SettingsFormTest, EachSwitchShowsItsDefaultWritesItsKeyAndCallsItsOwner) {
    struct Row {
        const char* key;
        bool shownByDefault;
        bool storedWhenFlipped;
        int Calls::*apply;
    };
    const Row rows[] = {
        {"notchEnabled", true, false, nullptr},
        {"notchAllDisplays", false, true, nullptr},
        {"notchExpandOnHover", true, false, nullptr},
        {"basketEnabled", true, false, nullptr},
        {"lyricsEnabled", false, true, &Calls::lyrics},
        {"airpodsHUD", false, true, &Calls::bluetooth},
        {"hudReplace", false, true, &Calls::hud},
        {"clipboardEnabled", true, false, nullptr},
        {"calendarEnabled", true, false, nullptr},
        {"petHidden", true, true, nullptr}, // "Show pet": on while the pet is not hidden
        {"petQuiet", false, true, nullptr},
        {"reactToTyping", false, true, nullptr},
    };
    // Each key as stored: a Bool, whatever the key reads besides.
    const auto stored = [](const Row& row) { return SettingKey<bool>{row.key}; };
    for (const Row& row : rows)
        settings.remove(stored(row));
    SettingsView view(env(), pages);
    for (const Row& row : rows) {
        QCheckBox* box = view.toggle(row.key);
        ASSERT_NE(box, nullptr) << row.key;
        EXPECT_EQ(box->isChecked(), row.shownByDefault) << row.key;
        const int before = row.apply ? calls.*row.apply : 0;
        box->click();
        EXPECT_TRUE(settings.contains(stored(row))) << row.key;
        EXPECT_EQ(settings.find(stored(row)), row.storedWhenFlipped) << row.key;
        box->click();
        EXPECT_EQ(settings.find(stored(row)), !row.storedWhenFlipped) << row.key;
        if (row.apply) {
            EXPECT_EQ(calls.*row.apply, before + 2) << row.key << ": applied once in each direction";
        }
        settings.remove(stored(row));
    }
    EXPECT_EQ(calls.trustReapply, 0) << "a switch reaches its owner through its key alone";
    EXPECT_EQ(desktop.trust->accessibilityRequests, 0) << "trusted: no prompt";
}

TEST_F(SettingsFormTest, ASwitchTheDiskRefusesGoesBackAndSaysWhyWithOneNotice) {
    test::ScratchDisk disk(paths::configFolder());
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    // Switches of the form's own sections and of features' sections, bound through their key or
    // built by hand.
    const char* keys[] = {"notchAllDisplays", "lyricsEnabled", "clipboardEnabled", "petHidden",
                          "petQuiet",         "reactToTyping", "memorySwitch",     "updateAutoCheck"};
    SettingsView view(env(), pages);
    std::vector<QString> notices;
    QObject::connect(&app.hud(), &HUDModel::currentChanged, &owners, [&] {
        if (const auto& current = app.hud().current())
            notices.push_back(current->label.value_or(QString()));
    });
    // The line under a switch that tells why it was not saved.
    const auto lineUnder = [](QCheckBox* box) -> QLabel* {
        for (QWidget* row = box; row && row->parentWidget(); row = row->parentWidget())
            if (auto* column = qobject_cast<QBoxLayout*>(row->parentWidget()->layout()))
                if (const int at = column->indexOf(row); at >= 0 && at + 1 < column->count())
                    if (auto* line = qobject_cast<QLabel*>(column->itemAt(at + 1)->widget());
                        line && line->objectName() == "saveFailure")
                        return line;
        return nullptr;
    };
    for (const test::Refusal refusal : test::kRefusals) {
        SCOPED_TRACE(test::name(refusal));
        const bool full = refusal == test::Refusal::full;
        const QString said = full ? "Not saved: the disk is full." : "Not saved: the disk is read-only.";
        const QString notice = full ? "Disk full: not saved" : "Read-only: not saved";
        notices.clear();
        const int lyrics = calls.lyrics;
        disk.refuse(refusal);
        for (const char* key : keys) {
            QCheckBox* box = view.findChild<QCheckBox*>(key);
            ASSERT_NE(box, nullptr) << key;
            const bool before = box->isChecked();
            box->click();
            EXPECT_EQ(box->isChecked(), before) << key << " goes back";
            QLabel* line = lineUnder(box);
            ASSERT_NE(line, nullptr) << key;
            EXPECT_EQ(line->text(), said) << key;
            EXPECT_FALSE(line->isHidden()) << key;
        }
        EXPECT_EQ(calls.lyrics, lyrics) << "the owner hears of no change";
        EXPECT_EQ(notices, std::vector<QString>{notice}) << "one notice for every switch";

        disk.allow(refusal);
        QCheckBox* lyricsBox = view.toggle("lyricsEnabled");
        lyricsBox->click();
        EXPECT_TRUE(settings.value(Keys::lyricsEnabled));
        EXPECT_TRUE(lineUnder(lyricsBox)->isHidden()) << "a saved change takes the line away";
        EXPECT_EQ(calls.lyrics, lyrics + 1);
        lyricsBox->click();
    }
}

TEST_F(SettingsFormTest, TheVolumeSwitchPromptsOnceUntrustedAndATrustChangeReapplies) {
    desktop.trust->accessibility = false;
    desktop.trust->input = false;
    settings.set(Keys::reactToTyping, true);
    app.typingMonitor().apply();
    ASSERT_FALSE(app.typingMonitor().isInstalled());

    SettingsView view(env(), pages);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.trustPoll().trusted().has_value(); }, 3000));
    desktop.trust->accessibility = false;
    // The prompt switches accessibility on at once in the fake; hold it off until the check below.
    desktop.trust->accessibilityRequests = 0;

    QCheckBox* hud = view.toggle("hudReplace");
    hud->click();
    EXPECT_EQ(desktop.trust->accessibilityRequests, 1);
    EXPECT_TRUE(settings.value(Keys::hudReplace));
    EXPECT_EQ(calls.hud, 1);
    EXPECT_EQ(calls.trustReapply, 0);
    EXPECT_TRUE(view.accessibilityWarning()->isVisibleTo(&view));

    // The grant arrives: within one poll the media keys and then the typing monitor re-apply.
    desktop.trust->input = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.trustReapply == 1; }, 2500));
    EXPECT_FALSE(typingInstalledAtHUD);
    EXPECT_TRUE(app.typingMonitor().isInstalled());
    EXPECT_FALSE(view.accessibilityWarning()->isVisibleTo(&view));

    hud->click();
    EXPECT_EQ(desktop.trust->accessibilityRequests, 1) << "turning off never prompts";
    EXPECT_EQ(calls.hud, 2);
    EXPECT_EQ(calls.trustReapply, 1);
    settings.remove(Keys::reactToTyping);
    app.typingMonitor().apply();
}

// What Wayland lets no app observe is off there, and the form says why beside each switch.
TEST_F(SettingsFormTest, InAWaylandSessionTheKeyWatchingSwitchesAreOffWithALineSayingWhy) {
    desktop.trust->input = false;
    settings.set(Keys::hudReplace, true);
    settings.set(Keys::reactToTyping, true);
    test::WaylandSessionEnv wayland;
    SettingsView view(env(), pages);
    view.show();
    for (const char* key : {"hudReplace", "reactToTyping"}) {
        QCheckBox* box = view.findChild<QCheckBox*>(key);
        ASSERT_NE(box, nullptr) << key;
        EXPECT_FALSE(box->isEnabled()) << key;
        EXPECT_TRUE(box->isChecked()) << key << ": the choice is kept for an X11 session";
    }
    QStringList lines;
    for (QLabel* label : view.findChildren<QLabel*>("offInThisSession"))
        if (label->isVisibleTo(&view))
            lines << label->text();
    ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.filter("keys pressed in other apps").size() == 1) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.filter("volume and brightness keys").size() == 1) << lines.join(" | ").toStdString();
    EXPECT_FALSE(view.accessibilityWarning()->isVisibleTo(&view)) << "no permission would help";
    settings.remove(Keys::reactToTyping);
}

TEST_F(SettingsFormTest, SteppersStayWithinTheirBoundsAndStoreWholeMinutes) {
    SettingsView view(env(), pages);
    QSpinBox* focus = view.focusStepper();
    QSpinBox* rest = view.restStepper();
    for (const auto& [box, key] :
         {std::pair{focus, &Keys::focusMinutes}, std::pair{rest, &Keys::restMinutes}}) {
        EXPECT_EQ(box->minimum(), key->low) << key->name;
        EXPECT_EQ(box->maximum(), key->high) << key->name;
    }
    EXPECT_EQ(focus->value(), 25);
    EXPECT_EQ(focus->text(), "Focus: 25 min");
    EXPECT_EQ(rest->text(), "Break: 5 min");
    focus->stepUp();
    EXPECT_EQ(settings.find(Keys::focusMinutes).value_or(0), 30);
    focus->setValue(120);
    focus->stepUp();
    EXPECT_EQ(focus->value(), 120);
    focus->setValue(5);
    focus->stepDown();
    EXPECT_EQ(focus->value(), 5);
    EXPECT_EQ(settings.find(Keys::focusMinutes).value_or(0), 5);
    rest->setValue(30);
    rest->stepUp();
    EXPECT_EQ(rest->value(), 30);
    rest->setValue(1);
    rest->stepDown();
    EXPECT_EQ(rest->value(), 1);
    EXPECT_EQ(settings.find(Keys::restMinutes).value_or(0), 1);

    // Scrolling the form across a stepper leaves it alone.
    rest->setValue(10);
    QWheelEvent wheel(QPointF(5, 5), rest->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rest, &wheel);
    EXPECT_EQ(rest->value(), 10);
}

TEST_F(SettingsFormTest, TheBriefPickersOfferTheMinutesTheirKeysKeep) {
    settings.store().setInt("briefMorningMinute", 2000);
    RoutinesSettingsSection section(settings);
    const auto minute = [](qint64 m) { return QTime(0, 0).addSecs(static_cast<int>(m) * 60); };
    for (const auto& [title, key] : {std::pair{"Morning brief time", &Keys::briefMorningMinute},
                                     std::pair{"Evening wrap time", &Keys::briefEveningMinute}}) {
        QTimeEdit* picker = nullptr;
        for (QTimeEdit* each : section.findChildren<QTimeEdit*>())
            if (each->accessibleName() == title)
                picker = each;
        ASSERT_NE(picker, nullptr) << title;
        EXPECT_EQ(picker->minimumTime(), minute(key->low)) << title;
        EXPECT_EQ(picker->maximumTime(), minute(key->high)) << title;
        EXPECT_EQ(picker->time(), minute(key->fallback)) << "a minute past the day shows the default";
    }
    settings.remove(Keys::briefMorningMinute);
}

TEST_F(SettingsFormTest, ClearHistoryIsEnabledWhileAnyItemIsKept) {
    ClipboardModel& clipboard = app.clipboard();
    clipboard.start();
    SettingsView view(env(), pages);
    EXPECT_FALSE(view.clearHistoryButton()->isEnabled());
    desktop.clipboard->offer({{"text/plain", QByteArray("pinned note")}});
    clipboard.finishCapturing();
    ASSERT_EQ(clipboard.history().items.size(), 1u);
    clipboard.togglePin(clipboard.history().items.front());
    view.clearHistoryButton()->click();
    ASSERT_EQ(clipboard.history().items.size(), 1u);
    EXPECT_TRUE(view.clearHistoryButton()->isEnabled()) << "only a pinned item is left";
    clipboard.remove(clipboard.history().items.front());
    EXPECT_FALSE(view.clearHistoryButton()->isEnabled());
}

TEST_F(SettingsFormTest, GeneralNamesEachKeyActionWithoutAKeyAndTheCommandToBind) {
    FakeHotKeys& keys = *desktop.hotKeys;
    SettingsView view(env(), pages);
    auto* note = view.findChild<QWidget*>("shortcutNote");
    ASSERT_NE(note, nullptr);
    auto noteText = [note] { return note->findChild<QLabel*>()->text(); };
    const QString clipboard = "Open the clipboard history:  Kivro --action clipboard";
    const QString write = "Write with AI in the field in front:  Kivro --action write";
    const QString dictate = "Start or finish dictation:  Kivro --action dictate";
    const QString edit = "Edit the selected text with AI:  Kivro --action edit";

    // An X11 session where both keys were had: the Kivro key serves the rest, nothing to say.
    keys.grabbed = {{1, HotKey::kClipboardChord}, {2, HotKey::kWriteChord}};
    emit keys.reachChanged();
    EXPECT_TRUE(note->isHidden());

    // Another program holds one chord.
    keys.grabbed.erase(1);
    emit keys.reachChanged();
    EXPECT_FALSE(note->isHidden());
    EXPECT_TRUE(noteText().startsWith("No key reaches Kivro from every app in this session"))
        << noteText().toStdString();
    EXPECT_TRUE(noteText().endsWith(":\n" + clipboard)) << noteText().toStdString();

    // A Wayland session without the desktop's shortcut service: grabs see only X11 windows.
    keys.grabbed = {{1, HotKey::kClipboardChord}, {2, HotKey::kWriteChord}};
    keys.keyForEveryAction = true;
    keys.everyApp = false;
    emit keys.reachChanged();
    EXPECT_TRUE(noteText().endsWith(":\n" + QStringList{clipboard, write, dictate, edit}.join('\n')))
        << noteText().toStdString();

    // The desktop's service, where the user confirmed all but the edit shortcut.
    keys.everyApp = true;
    keys.grabbed = {{1, HotKey::kClipboardChord}, {2, HotKey::kWriteChord}, {3, KeyChord{}}};
    emit keys.reachChanged();
    EXPECT_TRUE(noteText().endsWith(":\n" + edit)) << noteText().toStdString();

    keys.keyForEveryAction = false;
    keys.grabbed.clear();
}

TEST_F(SettingsFormTest, EachKeyIsShownAsItWorksInThisSession) {
    FakeHotKeys& keys = *desktop.hotKeys;
    SettingsView view(env(), pages);
    QLabel* clipboardKey = view.findChild<ClipboardSettingsSection*>()->keyLabel();
    auto* ai = view.findChild<AISettingsSection*>();
    QLabel* howTo = view.findChild<DictationSettingsSection*>()->howTo();
    const QString help =
        "Tap to write or rewrite in any text field. Double-tap for edit mode, hold to dictate.";
    const QString x11Only = " Right Alt reaches Kivro only from X11 apps in this Wayland session.";
    const QString hold =
        "Hold right Alt and talk, then let go. Double-tap and hold for hands-free, and tap to stop. ";
    const QString voice = "Your voice is transcribed on this computer and never leaves it.";
    const struct {
        const char* session;
        std::map<std::uint32_t, KeyChord> grabbed;
        std::map<std::uint32_t, QString> triggers;
        bool everyApp;
        bool keyForEveryAction;
        QString clipboard;
        QString kivroKey;
        QString keyHelp;
        QString dictation;
    } sessions[] = {
        {"X11",
         {{1, HotKey::kClipboardChord}, {2, HotKey::kWriteChord}},
         {},
         true,
         false,
         "Shift+Super+Space",
         "Kivro key: right Alt",
         help + " Ctrl+Alt+G also writes.",
         hold + voice},
        {"X11, another program holds Ctrl+Alt+G",
         {{1, HotKey::kClipboardChord}},
         {},
         true,
         false,
         "Shift+Super+Space",
         "Kivro key: right Alt",
         help,
         hold + voice},
        {"Wayland with the desktop's shortcuts, as the user set them",
         {{1, HotKey::kClipboardChord}, {2, HotKey::kWriteChord}, {3, KeyChord{}}, {4, KeyChord{}}},
         {{1, "Meta+Shift+Space"}, {2, "Ctrl+Alt+G"}, {3, "Meta+D"}, {4, ""}},
         true,
         true,
         "Meta+Shift+Space",
         "Kivro key: right Alt in X11 apps only",
         help + x11Only + " Shortcuts: write Ctrl+Alt+G, edit none set in your desktop yet, dictate Meta+D.",
         hold + x11Only.mid(1) + " The shortcut that starts and finishes dictation from any app: Meta+D. " +
             voice},
        {"Wayland without the desktop's shortcuts",
         {{1, HotKey::kClipboardChord}, {2, HotKey::kWriteChord}},
         {},
         false,
         true,
         "Shift+Super+Space in X11 apps only",
         "Kivro key: right Alt in X11 apps only",
         help + x11Only +
             " Shortcuts: write Ctrl+Alt+G in X11 apps only, edit none (bind Kivro --action edit), dictate "
             "none "
             "(bind Kivro --action dictate).",
         hold + x11Only.mid(1) +
             " The shortcut that starts and finishes dictation from any app: none (bind Kivro --action "
             "dictate). " +
             voice},
    };
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.session);
        keys.grabbed = s.grabbed;
        keys.triggers = s.triggers;
        keys.everyApp = s.everyApp;
        keys.keyForEveryAction = s.keyForEveryAction;
        emit keys.reachChanged();
        EXPECT_EQ(clipboardKey->text(), s.clipboard);
        EXPECT_EQ(ai->keySwitch()->text(), s.kivroKey);
        EXPECT_EQ(ai->keyHelp()->text(), s.keyHelp);
        EXPECT_TRUE(howTo->text().startsWith(s.dictation)) << howTo->text().toStdString();
    }
    keys.keyForEveryAction = false;
    keys.everyApp = true;
    keys.triggers.clear();
    keys.grabbed.clear();
}

TEST_F(SettingsFormTest, GeneralListsTheScreenToolsAsOffWhereNoScreenshotPortalAnswers) {
    auto made = std::make_unique<FakeDesktopScreenshot>();
    FakeDesktopScreenshot& screenshot = *made;
    Platform::setDesktopScreenshot(std::move(made));
    screenshot.offers = false;
    {
        // On X11 the tools read the screen themselves, whatever the desktop offers.
        SettingsView view(env(), pages);
        EXPECT_TRUE(view.findChild<QWidget*>("offInSessionNote")->isHidden());
    }
    test::WaylandSessionEnv wayland;
    screenshot.offers = std::nullopt; // the desktop has not answered yet
    SettingsView view(env(), pages);
    auto* note = view.findChild<QWidget*>("offInSessionNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden());
    screenshot.setOffers(false);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->findChild<QLabel*>()->text(),
              "Off in this session:\nPick color and Screen text: in a Wayland session Kivro sees the screen "
              "only through the desktop's screenshot portal, which this desktop does not offer.");
    screenshot.setOffers(true);
    EXPECT_TRUE(note->isHidden());
    Platform::setDesktopScreenshot(nullptr);
}

TEST_F(SettingsFormTest, OpenAtLoginWritesAValidAutostartEntryAndShowsTheRealState) {
    const auto entry = LoginItem::entryPath();
    std::filesystem::remove_all(entry.parent_path());
    SettingsView view(env(), pages);
    QCheckBox* login = view.loginToggle();
    EXPECT_FALSE(login->isChecked());
    login->click();
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(LoginItem::isEnabled());
    EXPECT_TRUE(test::readFile(entry).find("Exec=\"" + QCoreApplication::applicationFilePath().toStdString() +
                                           "\"") != std::string::npos);
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {QString::fromStdString(entry.string())});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        EXPECT_TRUE(check.readAllStandardOutput().trimmed().isEmpty());
    }
    login->click();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(login->isChecked());

    // A file where the autostart folder belongs: nothing can be written, the switch says so.
    std::filesystem::remove_all(entry.parent_path());
    test::writeFile(entry.parent_path(), "not a folder");
    login->click();
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(LoginItem::isEnabled());
    std::filesystem::remove(entry.parent_path());
}

TEST_F(SettingsFormTest, AboutShowsTheVersionAndCreditsNoOutsideAdapter) {
    SettingsView view(env(), pages);
    EXPECT_FALSE(view.versionLabel()->text().isEmpty());
    EXPECT_FALSE(view.aboutCaption()->text().contains("adapter", Qt::CaseInsensitive));
}

// ---- the pet block ------------------------------------------------------------------------------

namespace {
class PetBlockTest : public ::testing::Test {
protected:
    PetBlockTest() {
        Desktop::get();
        MascotStats stats;
        stats.streak = 3;
        stats.longestStreak = 7;
        stats.pets = 2;
        settings.set(Keys::petStats, QByteArray::fromStdString(stats.encoded()));
        pet = std::make_unique<PetModel>(settings, hud);
        skins = std::make_unique<SkinLibrary>(test::testHome() / "Skins", *pet, hud);
        skins->setFeedback({[](const QString&, const QString&) {}, [] {}});
        section = std::make_unique<PetSettingsSection>(*pet, *skins, settings, hud);
    }
    Settings settings{test::testHome() / "pet-settings.json"};
    HUDModel hud;
    std::unique_ptr<PetModel> pet;
    std::unique_ptr<SkinLibrary> skins;
    std::unique_ptr<PetSettingsSection> section;
};
} // namespace

TEST_F(PetBlockTest, ShowsThePetsRowsAndFollowsItsSkin) {
    EXPECT_EQ(section->streak()->text(), "3 days (best 7)");
    EXPECT_TRUE(section->counters()->text().endsWith("petted 2\u00D7"));
    EXPECT_EQ(section->footer()->text(), "Quiet mode keeps Tuk calm: no dancing or playful reactions.");
    EXPECT_EQ(section->characterPicker()->count(), 3);
    EXPECT_EQ(section->characterPicker()->itemText(1), "Compact");

    // A fresh pet wears no skin: the species row, and only the two skin buttons.
    EXPECT_EQ(section->skinPicker()->currentIndex(), 0);
    EXPECT_TRUE(section->skinPicker()->currentText().endsWith(" (species colours)"));
    EXPECT_TRUE(section->shareSkinButton()->isHidden());
    EXPECT_TRUE(section->deleteSkinButton()->isHidden());

    // A built-in skin can be shared, not deleted.
    const PetSkin builtIn = PetSkin::builtIn().front();
    pet->setSkinID(QString::fromStdString(builtIn.id));
    EXPECT_EQ(section->skinPicker()->currentText(), QString::fromStdString(builtIn.name));
    EXPECT_FALSE(section->shareSkinButton()->isHidden());
    EXPECT_EQ(section->shareSkinButton()->text(),
              "Share \u201C" + QString::fromStdString(builtIn.name) + "\u201D\u2026");
    EXPECT_TRUE(section->deleteSkinButton()->isHidden());

    // One of the user's own: both, and deleting takes it off the list.
    PetSkin mine = builtIn;
    mine.id = "mine";
    mine.name = "Moss";
    const PetSkin saved = skins->save(mine);
    pet->setSkinID(QString::fromStdString(saved.id));
    EXPECT_EQ(section->skinPicker()->currentText(), "Moss");
    EXPECT_FALSE(section->deleteSkinButton()->isHidden());
    const int before = section->skinPicker()->count();
    section->deleteSkinButton()->click();
    EXPECT_EQ(section->skinPicker()->count(), before - 1);
    EXPECT_EQ(section->skinPicker()->findText("Moss"), -1);
}

TEST_F(PetBlockTest, SwitchesNameAndRehatch) {
    section->showPet()->click();
    EXPECT_TRUE(settings.value(Keys::petHidden));
    EXPECT_EQ(section->nameField()->text(), "Tuk");
    section->nameField()->selectAll();
    QTest::keyClicks(section->nameField(), "Pip");
    EXPECT_EQ(settings.find(Keys::petName).value_or(QString()), "Pip");
    EXPECT_EQ(section->footer()->text(), "Quiet mode keeps Pip calm: no dancing or playful reactions.");
    // An empty field stores the empty text; the pet is still called Tuk.
    section->nameField()->selectAll();
    QTest::keyClick(section->nameField(), Qt::Key_Backspace);
    EXPECT_TRUE(settings.contains(Keys::petName));
    EXPECT_EQ(settings.find(Keys::petName).value_or("x"), "");
    EXPECT_EQ(section->nameField()->text(), "");
    EXPECT_EQ(pet->name(), "Tuk");

    // A tap on the preview pets once.
    const auto pets = pet->brain().stats.pets;
    QTest::mouseClick(section->preview(), Qt::LeftButton);
    EXPECT_EQ(pet->brain().stats.pets, pets + 1);

    const std::uint64_t seed = pet->genome().seed;
    QString asked;
    section->setConfirm([&](const QString& title, const QString&) {
        asked = title;
        return false;
    });
    section->rehatchButton()->click();
    EXPECT_EQ(asked, "Unbox a new computer?");
    EXPECT_EQ(pet->genome().seed, seed);
    section->setConfirm([](const QString&, const QString&) { return true; });
    section->rehatchButton()->click();
    EXPECT_NE(pet->genome().seed, seed);
    EXPECT_EQ(section->streak()->text(), "0 days (best 0)");
}

// "Import…" opens where a skin someone sent would be: the desktop's Downloads folder, or home when
// there is none.
TEST_F(PetBlockTest, ImportOpensInDownloads) {
    namespace fs = std::filesystem;
    const fs::path home = paths::home();
    fs::create_directories(home / "Downloads");
    fs::create_directories(home / "Téléchargements");
    const struct {
        const char* userDirs;
        fs::path opens;
    } cases[] = {
        {nullptr, home / "Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", home / "Téléchargements"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n", home},
    };
    const fs::path userDirs = paths::configHome() / "user-dirs.dirs";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opens.string());
        if (c.userDirs)
            test::writeFile(userDirs, c.userDirs);
        QString opened;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        watch.start();
        section->importButton()->click();
        watch.stop();
        EXPECT_EQ(opened.toStdString(), c.opens.string());
    }
    fs::remove(userDirs);
}

TEST_F(PetBlockTest, NextHatIsTheFirstLockedEverydayHat) {
    EXPECT_FALSE(section->nextHatRow()->isHidden());
    EXPECT_TRUE(section->nextHat()->text().startsWith(QString::fromStdString(std::string(title(Hat::party)))))
        << section->nextHat()->text().toStdString();
    EXPECT_EQ(section->hatPicker()->itemText(0), QString::fromStdString(std::string(title(Hat::none))));
}

TEST_F(PetBlockTest, EveryPickerStartsAtOneEdgeAndOneIsCountedInTheSingular) {
    section->resize(500, 600);
    section->show();
    const auto left = [&](QWidget* field) { return field->mapTo(section.get(), QPoint()).x(); };
    EXPECT_EQ(left(section->hatPicker()), left(section->nameField()));
    EXPECT_EQ(left(section->skinPicker()), left(section->nameField()));
    EXPECT_EQ(left(section->streak()), left(section->nameField()));
    EXPECT_EQ(left(section->makeSkinButton()), left(section->nameField()));

    MascotStats one;
    one.streak = 1;
    one.longestStreak = 1;
    one.filesKivroed = 1;
    one.burps = 1;
    one.pets = 1;
    settings.set(Keys::petStats, QByteArray::fromStdString(one.encoded()));
    PetModel fresh(settings, hud);
    PetSettingsSection block(fresh, *skins, settings, hud);
    EXPECT_EQ(block.streak()->text(), "1 day (best 1)");
    EXPECT_EQ(block.counters()->text(), "1 file kivroed \u00B7 1 burp \u00B7 petted 1\u00D7");
    EXPECT_EQ(section->counters()->text(), "0 files kivroed \u00B7 0 burps \u00B7 petted 2\u00D7");
}
