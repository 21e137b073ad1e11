// The Memory window's views over a real store, the real to-do engine and a stand-in AI service.
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Calendar/EventCard.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/EmptyState.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/EntitiesPane.h"
#include "Kivro/Memory/EntityCardView.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/MemoryNav.h"
#include "Kivro/Memory/MemorySettingsSection.h"
#include "Kivro/Memory/MemoryView.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Memory/MergeBanner.h"
#include "Kivro/Memory/SearchPane.h"
#include "Kivro/Memory/TimelinePane.h"
#include "Kivro/Memory/TodoCard.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Memory/TodoRow.h"
#include "Kivro/Memory/TodosPane.h"
#include "Kivro/Platform/fake/FakeMotion.h"
#include "Kivro/Platform/fake/FakeTrust.h"
#include "KivroCore/Memory/Knowledge/TodoRules.h"

#include "AIClientFixture.h"
#include "AppLookScope.h"
#include "Contrast.h"
#include "LogCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <set>

using namespace kivro;
using namespace kivro::test;
using Json = nlohmann::json;
using Answer = FakeAIServer::Answer;
using Status = MemoryTodo::Status;

namespace {

// 2026-01-05 10:30 in Berlin (09:30 UTC), a Monday.
constexpr double kNow = 1767605400;
// 2026-01-05 00:00 in Berlin.
constexpr double kMidnight = 1767567600;

TimePoint at(double unixSeconds) {
    return dates::fromUnixSeconds(unixSeconds);
}

QStringList actionTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            out << action->text();
    return out;
}

QAction* action(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

template <typename T> std::vector<T*> all(const QWidget* root, const QString& name = {}) {
    std::vector<T*> out;
    for (T* w : root->findChildren<T*>(name))
        if (!w->isHidden())
            out.push_back(w);
    return out;
}

class MemoryViewsTest : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        file = makeTempDir("views") / "memory.sqlite";
        store = std::make_shared<MemoryStore>(file, false);
        TodoCenter::Environment environment;
        environment.store = [this] { return memoryOn ? store : nullptr; };
        environment.isCapturing = [] { return true; };
        environment.now = [this] { return at(clock); };
        environment.calendar = [] { return Calendar("Europe/Berlin"); };
        environment.hud = &notch;
        center = std::make_unique<TodoCenter>(*settings, *client, std::move(environment));
    }

    void TearDown() override {
        center.reset();
        notch.hideNow();
    }

    MemoryTodo stored(const std::string& title, Status status, std::optional<std::string> chat = "Ana Lopez",
                      std::optional<std::string> domain = std::nullopt) {
        MemoryTodo todo(title, "Asked in chat", status, 0.9, "Slack", "Slack window", chat, domain, {"Ana"},
                        at(clock - 60), std::nullopt, std::nullopt);
        todo.id = store->knowledge().insertTodo(todo, {});
        return todo;
    }

    MemoryTodo autoDone(const std::string& title, std::optional<double> resolvedAt,
                        std::optional<Status> previous) {
        MemoryTodo todo = stored(title, Status::autoDone);
        todo.resolvedAt = resolvedAt ? std::optional(at(*resolvedAt)) : std::nullopt;
        todo.resolvedBy = "auto";
        todo.previousStatus = previous;
        store->knowledge().updateTodo(todo);
        return todo;
    }

    // What the database itself holds, read by the sqlite3 tool.
    std::string sql(const std::string& query) {
        const std::string command = "sqlite3 '" + file.string() + "' \"" + query + "\"";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    Status statusOf(std::int64_t id) { return center->todo(id).value().status; }

    // The to-do engine over this test's store and clock, in the process's time zone as it is then.
    TodoCenter::Environment inTheProcessZone() {
        TodoCenter::Environment environment;
        environment.store = [this] { return store; };
        environment.now = [this] { return at(clock); };
        environment.calendar = Calendar::current;
        environment.hud = &notch;
        return environment;
    }
    // The digest engine over this test's store, client and clock, in Berlin.
    DigestCenter::Services digestServices() {
        return {settings.get(),
                [this] { return store; },
                [] { return true; },
                [this]() -> AIClient& { return *client; },
                [this] { return at(clock); },
                [] { return Calendar("Europe/Berlin"); },
                [] { return std::string("en"); }};
    }
    // What the timeline's views use of this test's store and clock, in Berlin.
    TimelineServices timelineServices() {
        TimelineServices services;
        services.store = [this] { return store; };
        services.refreshStats = [] {};
        services.now = [this] { return at(clock); };
        services.calendar = [] { return Calendar("Europe/Berlin"); };
        services.hud = &notch;
        return services;
    }
    // The Memory window's parts over this test's settings, store and to-do engine.
    MemoryView::Parts viewParts(MemoryNav& nav, KnowledgeCenter& knowledge, DigestCenter& digests) {
        SearchPane::Services search;
        search.store = [this] { return store; };
        search.meaningSearch = [](std::string_view, int) { return std::vector<MemoryHit>{}; };
        search.source = [](const MemoryHit& hit) { return hit.app; };
        return {.settings = *settings,
                .nav = nav,
                .actions = actions,
                .hud = notch,
                .todos = *center,
                .knowledge = knowledge,
                .digests = digests,
                .store = [this] { return store; },
                .search = std::move(search),
                .timeline = timelineServices()};
    }
    // Half an hour in Slack this morning, enough for a digest.
    void halfAnHourInSlackThisMorning() {
        const std::int64_t segment =
            store->capture().beginSegment("com.tinyspeck.slackmacgap", "Slack", "Ana Lopez (DM)",
                                          std::nullopt, std::string("Ana Lopez"), at(kMidnight + 7 * 3600));
        for (double offset : {60.0, 1800.0}) {
            const StoreCapture::NewChunk chunk{at(kMidnight + 7 * 3600 + offset), "message", "Ana", false,
                                               "Launch plan for Friday"};
            store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
        }
    }

    // How the AI service can let a button down, with the reason its client gives. In this order:
    // AI is off until the second turns it on.
    struct ServiceFailure {
        const char* what;
        std::function<void()> arrange;
        QString reason;
    };
    std::vector<ServiceFailure> serviceFailures(const std::string& path) {
        return {
            {"AI off", [] {}, "Turn on AI in Settings first."},
            {"service erring",
             [this, path] {
                 registerOrFail();
                 server.script(path, Answer::json(500, {{"message", "The service is down"}}));
             },
             "The service is down"},
            {"service unreachable", [this] { settings->set(Keys::aiBaseURL, "http://127.0.0.1:9"); },
             "Connection refused"},
        };
    }

    // The to-dos of tests/fixtures/todos.sql, written by the sqlite3 tool into the open store.
    void seedTodos() {
        const std::string command =
            "sqlite3 '" + file.string() + "' < '" + (sourceDir() / "tests/fixtures/todos.sql").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    MemoryTodo seeded(std::int64_t id) {
        auto todo = store->knowledge().todo(id);
        EXPECT_TRUE(todo) << id;
        return todo.value_or(MemoryTodo());
    }

    HUDModel notch;
    NotchStatus status;
    AppActions actions;
    std::filesystem::path file;
    std::shared_ptr<MemoryStore> store;
    std::unique_ptr<TodoCenter> center;
    double clock = kNow;
    bool memoryOn = true;
};

TEST_F(MemoryViewsTest, TheToDoFixtureReadsBackWhole) {
    ASSERT_NO_FATAL_FAILURE(seedTodos());
    const auto todos = store->knowledge().todos(MemoryTodo::allStatuses, 100);
    ASSERT_EQ(todos.size(), 15u);
    for (const MemoryTodo& todo : todos)
        EXPECT_EQ(todo.dedupeKey, TodoRules::dedupeKey(todo.title, todo.people)) << todo.id;
    EXPECT_EQ(seeded(5).title.size(), 10072u) << "markup, a line break, an override and 10,000 characters";
    EXPECT_FALSE(seeded(1).domain) << "members given as NULL are left out";
    EXPECT_EQ(seeded(12).previousStatus, Status::maybe);
    EXPECT_FALSE(seeded(14).resolvedAt);
}

TEST_F(MemoryViewsTest, SnoozeAlwaysWakesAtNineTheNextCalendarDay) {
    ASSERT_NO_FATAL_FAILURE(seedTodos());
    struct Case {
        std::int64_t todo; // a confirmed one
        double snoozedAt;
        double wakes;
    };
    // 23:30 on Monday and 00:30 on Tuesday, both in Berlin.
    const Case cases[] = {{1, kMidnight + 23.5 * 3600, kMidnight + 86400 + 9 * 3600},
                          {3, kMidnight + 86400 + 0.5 * 3600, kMidnight + 2 * 86400 + 9 * 3600}};
    for (const Case& c : cases) {
        clock = c.snoozedAt;
        const MemoryTodo todo = seeded(c.todo);
        TodoRow row(todo, *center);
        row.snooze();
        const std::string id = std::to_string(todo.id);
        EXPECT_DOUBLE_EQ(
            std::stod(sql("SELECT json_extract(data,'$.snoozedUntil') FROM todos WHERE id=" + id)), c.wakes);
        EXPECT_EQ(sql("SELECT json_extract(data,'$.status') FROM todos WHERE id=" + id), "snoozed");
        EXPECT_EQ(sql("SELECT json_extract(data,'$.previousStatus') FROM todos WHERE id=" + id), "confirmed");
    }
}

TEST_F(MemoryViewsTest, RowOffersKeepOnlyWhenSuggestedAndItsActionsWriteTheStore) {
    ASSERT_NO_FATAL_FAILURE(seedTodos());
    const MemoryTodo suggested = seeded(2);
    const MemoryTodo maybe = seeded(11);
    const MemoryTodo confirmed = seeded(3);
    ASSERT_EQ(suggested.status, Status::suggested);
    ASSERT_EQ(maybe.status, Status::maybe);
    ASSERT_EQ(confirmed.status, Status::confirmed);
    TodoRow suggestedRow(suggested, *center), maybeRow(maybe, *center), confirmedRow(confirmed, *center);
    EXPECT_EQ(actionTexts(suggestedRow.menu()),
              (QStringList{"Keep as a To-do", "Snooze Until Tomorrow", "Not a To-do", "Already Done",
                           "Never Suggest from Slack"}));
    EXPECT_FALSE(actionTexts(maybeRow.menu()).contains("Keep as a To-do"));
    EXPECT_FALSE(actionTexts(confirmedRow.menu()).contains("Keep as a To-do"));

    action(suggestedRow.menu(), "Keep as a To-do")->trigger();
    EXPECT_EQ(statusOf(suggested.id), Status::confirmed);
    action(maybeRow.menu(), "Already Done")->trigger();
    EXPECT_EQ(center->todo(maybe.id)->dismissReason, "already_done");
    EXPECT_FALSE(center->todo(maybe.id)->previousStatus) << "only snoozing keeps the former status";
    confirmedRow.doneButton()->click();
    const MemoryTodo done = *center->todo(confirmed.id);
    EXPECT_EQ(done.status, Status::done);
    EXPECT_EQ(done.resolvedBy, "user");
    EXPECT_EQ(done.resolvedAt, at(kNow));
}

TEST_F(MemoryViewsTest, SourceLineNamesTheChatBeforeTheSite) {
    ASSERT_NO_FATAL_FAILURE(seedTodos());
    MemoryTodo todo = seeded(4);
    ASSERT_EQ(todo.chat, "Ana Lopez");
    ASSERT_EQ(todo.domain, "example.com");
    EXPECT_EQ(TodoRow::source(todo, at(kNow), Calendar("Europe/Berlin")),
              QString::fromUtf8("Slack · Ana Lopez"));
    todo.chat.reset();
    EXPECT_EQ(TodoRow::source(todo, at(kNow), Calendar("Europe/Berlin")),
              QString::fromUtf8("Slack · example.com"));
    todo.domain.reset();
    EXPECT_EQ(TodoRow::source(todo, at(kNow), Calendar("Europe/Berlin")), "Slack");
    todo.due = at(kNow + 86400);
    EXPECT_TRUE(TodoRow::source(todo, at(kNow), Calendar("Europe/Berlin"))
                    .startsWith(QString::fromUtf8("Slack · due ")));
}

TEST_F(MemoryViewsTest, CapturedMarkupIsShownLiterallyOnOneLine) {
    ASSERT_NO_FATAL_FAILURE(seedTodos());
    const MemoryTodo todo = seeded(5);
    ASSERT_TRUE(todo.title.find("\nnext\u202Eline " + std::string(10000, 'w')) != std::string::npos);
    TodoRow row(todo, *center);
    row.resize(600, 60);
    row.show();
    auto* title = row.findChild<ElidedLabel*>("title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->shownText().startsWith("<img src=x onerror=1> <a href")) << title->shownText();
    EXPECT_FALSE(title->shownText().contains('\n'));
    EXPECT_LT(title->shownText().size(), 400);
}

TEST_F(MemoryViewsTest, PaneListsTheEngineSectionsAndUndoesAutomaticTickOffs) {
    TodosPane pane(*center);
    center->reload();
    EXPECT_EQ(all<EmptyState>(pane.content(), "nothingYet").size(), 1u) << "one block for an empty pane";
    QStringList headers;
    for (QLabel* label : all<QLabel>(pane.content(), "sectionHeader"))
        headers << label->text();
    EXPECT_TRUE(headers.isEmpty());

    stored("Maybe this", Status::maybe);
    const MemoryTodo withPrevious = autoDone("Reply to Bo", kNow - 7200, Status::maybe);
    const MemoryTodo without = autoDone("Sign the form", std::nullopt, std::nullopt);
    center->reload();
    headers.clear();
    for (QLabel* label : all<QLabel>(pane.content(), "sectionHeader"))
        headers << label->text();
    EXPECT_EQ(headers, (QStringList{"To do", "Maybe", "Ticked off automatically"}));
    EXPECT_EQ(all<QLabel>(pane.content(), "emptyOpen").size(), 1u) << "the empty text stays above Maybe";
    EXPECT_TRUE(all<EmptyState>(pane.content(), "nothingYet").empty());
    std::vector<QString> times;
    for (ElidedLabel* when : all<ElidedLabel>(pane.content(), "resolvedAt"))
        times.push_back(when->text());
    EXPECT_EQ(times, std::vector<QString>{"2 hours ago"}) << "no time without resolvedAt";

    auto undoOf = [&](const std::string& title) -> QPushButton* {
        for (QWidget* line : all<QWidget>(pane.content(), "autoDoneLine"))
            for (ElidedLabel* label : line->findChildren<ElidedLabel*>())
                if (label->text() == QString::fromStdString(title))
                    return line->findChild<QPushButton*>("undo");
        return nullptr;
    };
    undoOf("Reply to Bo")->click();
    EXPECT_EQ(statusOf(withPrevious.id), Status::maybe);
    EXPECT_FALSE(center->todo(withPrevious.id)->resolvedAt);
    QCoreApplication::processEvents();
    undoOf("Sign the form")->click();
    EXPECT_EQ(statusOf(without.id), Status::suggested);
    QCoreApplication::processEvents();
    EXPECT_EQ(all<TodoRow>(pane.content()).size(), 3u) << "one open, two maybe";
    EXPECT_TRUE(all<QWidget>(pane.content(), "autoDoneLine").empty());
}

TEST_F(MemoryViewsTest, CheckNowIsDisabledWhileTheEngineExtracts) {
    registerOrFail();
    const auto segment =
        store->capture().beginSegment("com.slack", "Slack", "Slack", std::nullopt, "Ana", at(kNow - 600));
    StoreCapture::NewChunk chunk{at(kNow - 60), "message", std::nullopt, false, "Can you send the deck?"};
    store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    Answer slow = Answer::json(200, Json::object());
    slow.streamed = true;
    slow.chunkDelay = std::chrono::milliseconds(400);
    server.script("/v1/extract", slow);
    TodosPane pane(*center);
    EXPECT_TRUE(pane.checkNow()->isEnabled());
    pane.checkNow()->click();
    ASSERT_TRUE(center->extracting());
    EXPECT_FALSE(pane.checkNow()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !center->extracting(); }));
    EXPECT_TRUE(pane.checkNow()->isEnabled());
}

TEST_F(MemoryViewsTest, CardCountsWhatItDoesNotShowAndOffersUndoForAnHour) {
    EXPECT_EQ(TodoCard::headerTitle(1), "All");
    EXPECT_EQ(TodoCard::headerTitle(2), "All");
    EXPECT_EQ(TodoCard::headerTitle(3), "1 more");
    EXPECT_EQ(TodoCard::headerTitle(10), "8 more");

    TodoCard card(*center);
    center->reload();
    EXPECT_TRUE(card.isHidden()) << "nothing to show";

    // Ten open to-dos; "Send the minutes" was ticked off ten minutes before now, "Reply to Bo" two
    // hours before.
    ASSERT_NO_FATAL_FAILURE(seedTodos());
    const MemoryTodo ticked = seeded(13);
    const double tickedAt = kNow - 600;
    ASSERT_EQ(ticked.resolvedAt, at(tickedAt));
    clock = tickedAt + 3599;
    center->reload();
    ASSERT_TRUE(card.undoLine());
    ASSERT_TRUE(card.card());
    EXPECT_EQ(card.headerButton()->text(), "8 more");
    EXPECT_EQ(card.card()->findChildren<TodoRow*>().size(), 2u);
    clock = tickedAt + 3600;
    card.rebuild();
    EXPECT_FALSE(card.undoLine()) << "an hour old";

    clock = kNow;
    card.rebuild();
    card.undoLine()->findChild<QPushButton*>("undo")->click();
    EXPECT_EQ(statusOf(ticked.id), Status::confirmed);
    EXPECT_FALSE(center->todo(ticked.id)->resolvedBy);

    MemoryTodo noTime;
    noTime.status = Status::autoDone;
    EXPECT_FALSE(TodoCard::undoable({noTime}, at(kNow)));
}

TEST(SearchPane, BracketsMarkBoldRunsWhateverTheirPairing) {
    using Run = SearchPane::Run;
    EXPECT_EQ(SearchPane::highlighted("x[a]y[b"),
              (std::vector<Run>{{"x", false}, {"a", true}, {"y", false}, {"b", true}}));
    EXPECT_EQ(SearchPane::highlighted("]plain[]"), (std::vector<Run>{{"plain", false}}));
    EXPECT_TRUE(SearchPane::highlighted("").empty());
}

TEST_F(MemoryViewsTest, SearchByWordsAndByMeaning) {
    const auto segment =
        store->capture().beginSegment("com.slack", "Slack", "Slack", std::nullopt, "Ana", at(kNow - 600));
    const std::string html = "deck <img src=\"file:///etc/passwd\"> <b>bold</b>";
    StoreCapture::NewChunk chunk{at(kNow - 60), "message", std::nullopt, false, html};
    store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    std::vector<std::string> meaningQueries;
    SearchPane::Services services;
    services.store = [this] { return store; };
    services.meaningSearch = [&](std::string_view query, int limit) {
        meaningQueries.emplace_back(query);
        EXPECT_EQ(limit, 60);
        return std::vector<MemoryHit>{};
    };
    services.source = [](const MemoryHit& hit) { return hit.app; };
    SearchPane pane(services, nullptr);
    EXPECT_TRUE(pane.noMatches()->isHidden()) << "an empty field shows nothing";
    EXPECT_EQ(pane.field()->placeholderText(), "Search everything Kivro remembers");

    pane.field()->setText("d");
    EXPECT_TRUE(pane.hits().empty());
    EXPECT_FALSE(pane.noMatches()->isHidden());

    pane.field()->setText("deck");
    ASSERT_EQ(pane.hits().size(), 1u);
    EXPECT_TRUE(pane.noMatches()->isHidden());
    const QString shown = pane.results()->toPlainText();
    EXPECT_TRUE(shown.contains("<img src=\"file:///etc/passwd\"> <b>bold</b>")) << shown.toStdString();
    EXPECT_FALSE(shown.contains('[')) << "the markers are not shown";

    pane.field()->setText("de");
    pane.byMeaning()->setChecked(true);
    EXPECT_EQ(pane.field()->placeholderText(), "Describe what you're looking for");
    EXPECT_TRUE(meaningQueries.empty()) << "two characters do not search by meaning";
    EXPECT_FALSE(pane.noMatches()->isHidden());
    pane.field()->setText("dec");
    EXPECT_EQ(meaningQueries, std::vector<std::string>{"dec"});
}

TEST_F(MemoryViewsTest, MemoryViewFollowsNavigationAndShowsTheOffStateWhileMemoryIsOff) {
    settings->set(Keys::memoryEnabled, false);
    MemoryNav nav;
    KnowledgeCenter knowledge({});
    DigestCenter digests(digestServices());
    MemoryView view(viewParts(nav, knowledge, digests));
    view.show();
    EXPECT_EQ(view.detail()->objectName(), "memoryOff");
    view.sidebar()->setCurrentItem(
        view.sidebar()->findItems("Search", Qt::MatchExactly | Qt::MatchRecursive).value(0));
    EXPECT_EQ(view.selection(), MemorySection::search);
    EXPECT_EQ(view.detail()->objectName(), "memoryOff") << "the sidebar still moves";
    EXPECT_EQ(nav.section(), MemorySection::todos) << "the sidebar never writes the shared section";

    std::vector<std::optional<SettingsPlace>> opened;
    actions.showSettings = [&](std::optional<SettingsPlace> section) { opened.push_back(section); };
    view.detail()->findChild<QAbstractButton*>("openSettings")->click();
    actions.showSettings = nullptr;
    EXPECT_EQ(opened, (std::vector<std::optional<SettingsPlace>>{SettingsPlace::memory}));

    // The switch turned in Settings shows at once, either way.
    settings->set(Keys::memoryEnabled, true);
    EXPECT_EQ(view.detail()->objectName(), "searchPane");
    settings->set(Keys::memoryEnabled, false);
    EXPECT_EQ(view.detail()->objectName(), "memoryOff");
    settings->set(Keys::memoryEnabled, true);
    nav.setSection(MemorySection::people);
    EXPECT_EQ(view.selection(), MemorySection::people);
    nav.setSection(MemorySection::search);
    EXPECT_EQ(view.detail()->objectName(), "searchPane");
    view.sidebar()->setCurrentItem(view.sidebar()->findItems("To-dos", Qt::MatchExactly).value(0));
    EXPECT_EQ(view.detail()->objectName(), "todosPane");
    nav.setSection(MemorySection::search);
    EXPECT_EQ(view.selection(), MemorySection::todos) << "an unchanged section publishes nothing";
    nav.setSection(MemorySection::todos);
    settings->remove(Keys::memoryEnabled);
}

// Search chosen with a click takes the keyboard, so typing goes into its field; arrowing through
// the sections leaves the keyboard in the list.
TEST_F(MemoryViewsTest, ChoosingSearchPutsTheCaretInItsField) {
    settings->set(Keys::memoryEnabled, true);
    MemoryNav nav;
    KnowledgeCenter knowledge({});
    DigestCenter digests(digestServices());
    MemoryView view(viewParts(nav, knowledge, digests));
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isActiveWindow(); }));
    QTreeWidget* sidebar = view.sidebar();
    QTreeWidgetItem* search = sidebar->findItems("Search", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_TRUE(search);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(search).center());
    ASSERT_EQ(view.detail()->objectName(), "searchPane");
    auto* pane = static_cast<SearchPane*>(view.detail());
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "invoice");
    EXPECT_EQ(pane->field()->text(), "invoice");

    QTreeWidgetItem* todos = sidebar->findItems("To-dos", Qt::MatchExactly).value(0);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(todos).center());
    sidebar->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 10 && view.selection() != MemorySection::search; ++i)
        QTest::keyClick(sidebar, Qt::Key_Down);
    ASSERT_EQ(view.selection(), MemorySection::search);
    EXPECT_TRUE(sidebar->hasFocus());
    settings->remove(Keys::memoryEnabled);
}

TEST_F(MemoryViewsTest, SettingsSectionStoresSitesAndForgetsFromLocalMidnight) {
    Settings& shared = *settings;
    shared.remove(Keys::memoryEnabled);
    MemoryModel model(shared, notch, status);
    model.setNow([this] { return at(clock); });
    MemorySettingsSection::Clock sectionClock;
    sectionClock.now = [this] { return at(clock); };
    sectionClock.calendar = [] { return Calendar("Europe/Berlin"); };
    MemorySettingsSection section(model, shared, sectionClock);
    section.show();
    EXPECT_TRUE(section.rows()->isHidden()) << "only the switch while Memory is off";

    section.sitesField()->setText(" A.com, ,b.ORG ");
    EXPECT_FALSE(shared.value(Keys::memoryExcludedDomains)) << "nothing stored before Return";
    QTest::keyClick(section.sitesField(), Qt::Key_Return);
    EXPECT_EQ(shared.value(Keys::memoryExcludedDomains), (Json{"a.com", "b.org"}));
    section.sitesField()->setText(" , ");
    section.saveSites();
    EXPECT_EQ(shared.value(Keys::memoryExcludedDomains), Json::array());

    // Names are stored once typed, not a keystroke at a time.
    shared.remove(Keys::memoryMyNames);
    QTest::keyClicks(section.namesField(), "Ana, Pip");
    EXPECT_FALSE(shared.contains(Keys::memoryMyNames));
    QTest::keyClick(section.namesField(), Qt::Key_Return);
    EXPECT_EQ(shared.value(Keys::memoryMyNames), "Ana, Pip");
    EXPECT_EQ(model.myNames().back(), "Pip");

    // The age limits offered are ones the key keeps.
    auto* retention = section.findChild<QComboBox*>("retention");
    ASSERT_NE(retention, nullptr);
    for (int i = 0; i < retention->count(); ++i) {
        const qint64 days = retention->itemData(i).toLongLong();
        EXPECT_TRUE(days >= Keys::memoryRetentionDays.low && days <= Keys::memoryRetentionDays.high) << days;
    }

    // Today at 00:10 reaches back 600 s, to midnight, not to the 05:00 logical day.
    clock = kMidnight + 600;
    {
        MemoryStore seed(MemoryModel::storeURL(), false);
        const auto segment = seed.capture().beginSegment("com.slack", "Slack", "Slack", std::nullopt, "Ana",
                                                         at(kMidnight - 900));
        for (double ts : {kMidnight - 300, kMidnight + 300}) {
            StoreCapture::NewChunk chunk{at(ts), "message", std::nullopt, false,
                                         "note " + std::to_string(ts)};
            seed.capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
        }
    }
    section.forgetToday();
    ASSERT_TRUE(model.store());
    EXPECT_EQ(model.store()->scalarInt("SELECT count(*) FROM chunks"), 1);

    QMessageBox* box = section.confirmForgetAll();
    box->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(model.store()->scalarInt("SELECT count(*) FROM chunks"), 1) << "cancel keeps everything";
    box = section.confirmForgetAll();
    box->findChild<QPushButton*>("forgetEverything")->click();
    EXPECT_EQ(model.store()->scalarInt("SELECT count(*) FROM chunks"), 0);
    model.shutdown();
    shared.remove(Keys::memoryExcludedDomains);
    shared.remove(Keys::memoryMyNames);
}

// Memory on with the desktop's accessibility off, as after a start without the welcome tour: the
// section says what is missing and turns it on from where the user looks.
TEST_F(MemoryViewsTest, SettingsSectionOffersToTurnOnAccessibilityMemoryIsWaitingFor) {
    auto owned = std::make_unique<FakeTrust>();
    FakeTrust& trust = *owned;
    trust.accessibility = false;
    Platform::setTrust(std::move(owned));
    Settings& shared = *settings;
    shared.set(Keys::memoryEnabled, true);
    MemoryModel model(shared, notch, status);
    MemorySettingsSection::Clock sectionClock;
    sectionClock.now = [this] { return at(clock); };
    sectionClock.calendar = [] { return Calendar("Europe/Berlin"); };
    MemorySettingsSection section(model, shared, sectionClock);
    section.show();
    EXPECT_EQ(section.findChild<QLabel*>("status")->text(), "Waiting for Accessibility permission");
    auto* allow = section.findChild<QPushButton*>("allowAccessibility");
    ASSERT_NE(allow, nullptr);
    ASSERT_TRUE(allow->isVisible());
    EXPECT_EQ(trust.accessibilityRequests, 0) << "nothing turned on before the user asks";

    allow->click();
    EXPECT_EQ(trust.accessibilityRequests, 1);
    EXPECT_FALSE(allow->isVisible()) << "accessibility on, nothing left to offer";
    model.shutdown();
    shared.remove(Keys::memoryEnabled);
    Platform::setTrust(std::make_unique<FakeTrust>());
}

} // namespace

namespace {
TEST(EntityRow, ShowsRoleOrganisationAndAtMostThreeApps) {
    const TimePoint now = dates::fromUnixSeconds(kNow);
    EntitySummary entity;
    entity.name = "Ana Lopez";
    EXPECT_EQ(EntityRow::roleLine(entity), "");
    entity.org = "Acme";
    EXPECT_EQ(EntityRow::roleLine(entity), "Acme");
    entity.role = "Designer";
    EXPECT_EQ(EntityRow::roleLine(entity), QString::fromUtf8("Designer · Acme"));
    EXPECT_EQ(EntityRow::seenLine(entity, now), "");
    entity.apps = {"Slack", "Mail", "Signal", "Teams", "Zoom"};
    EXPECT_EQ(EntityRow::seenLine(entity, now), QString::fromUtf8("· Slack, Mail, Signal"));
    entity.lastSeen = now - std::chrono::hours(3);
    EXPECT_EQ(EntityRow::seenLine(entity, now), QString::fromUtf8("Seen 3 hours ago · Slack, Mail, Signal"));
}
} // namespace

TEST_F(MemoryViewsTest, EntityListReloadsOnItsKeyAndSaysWhyItIsEmpty) {
    KnowledgeCenter knowledge({});
    EntitiesPane pane(
        EntityType::person, [this] { return store; }, knowledge, notch);
    EXPECT_EQ(pane.reloadKey(), "personfalse0");
    EXPECT_EQ(pane.field()->placeholderText(), "Search people");
    EXPECT_TRUE(pane.items().empty());
    // Nothing known yet: one block across the pane, and nothing beside it to pick.
    EXPECT_FALSE(pane.nothingYet()->isHidden());
    EXPECT_EQ(pane.nothingYet()->title()->text(), "No people yet");
    EXPECT_EQ(pane.nothingYet()->detail()->text(), "They appear as Kivro sees them in chats and mail.");
    EXPECT_TRUE(pane.pickOne()->isHidden());
    EXPECT_TRUE(pane.emptyText()->isHidden());
    pane.field()->setText("zed");
    EXPECT_EQ(pane.reloadKey(), "personzedfalse0");
    EXPECT_EQ(pane.emptyText()->text(), "No matches");
    EXPECT_FALSE(pane.emptyText()->isHidden());
    EXPECT_TRUE(pane.nothingYet()->isHidden()) << "the field stays to change the query";
    EXPECT_TRUE(pane.pickOne()->isHidden());
    pane.field()->clear();
    ASSERT_TRUE(pane.nothingYet()->action());
    pane.nothingYet()->action()->click();
    EXPECT_TRUE(pane.everyone()->isChecked()) << "the one action that can fill the list";
    EXPECT_EQ(pane.reloadKey(), "persontrue0");
    EXPECT_TRUE(pane.nothingYet()->action()->isHidden()) << "nothing more to offer";
    EntitiesPane topics(
        EntityType::topic, [] { return nullptr; }, knowledge, notch);
    EXPECT_FALSE(topics.everyone()) << "only people have the Everyone switch";
    EXPECT_EQ(topics.nothingYet()->title()->text(), "No topics yet");
    EXPECT_EQ(topics.nothingYet()->action(), nullptr);
}

TEST(EntityCard, AliasesFactKeysAndWhoATodoNames) {
    EntityDetail detail;
    detail.summary.name = "Robert Smith";
    detail.aliases = {"Robert Smith"};
    EXPECT_EQ(EntityCardView::aliasLine(detail), "") << "a name that is its only alias";
    detail.aliases = {"Robert Smith", "Bob", "Rob"};
    EXPECT_EQ(EntityCardView::aliasLine(detail), "Also Bob, Rob");
    detail.aliases = {"Robert Smith", "Robert", "Bobby", "Rob S", "Bob", "Rob"};
    EXPECT_EQ(EntityCardView::aliasLine(detail), "Also Robert, Bobby, Rob S, Bob");
    EXPECT_EQ(EntityCardView::factKey("works_on"), "Works On");
    EXPECT_EQ(EntityCardView::factKey("LIVES_IN_city"), "Lives In City");
    EXPECT_EQ(EntityCardView::identifierSymbol("email"), "envelope");
    EXPECT_EQ(EntityCardView::identifierSymbol("phone"), "phone");
    EXPECT_EQ(EntityCardView::identifierSymbol("slack"), "at");

    struct Case {
        std::vector<std::string> people;
        bool names;
    };
    const Case cases[] = {{{"robert smith"}, true}, // folds case to the name
                          {{"Bob"}, true},          // an alias spelled as stored
                          {{"bob"}, false},         // an alias only up to case
                          {{"Ana", "Rob"}, true},
                          {{}, false}};
    for (const Case& c : cases) {
        MemoryTodo todo("Send the deck", "", Status::confirmed, 0.9, "Slack", "", std::nullopt, std::nullopt,
                        c.people, dates::fromUnixSeconds(kNow), std::nullopt, std::nullopt);
        EXPECT_EQ(EntityCardView::names(todo, detail), c.names) << (c.people.empty() ? "" : c.people.front());
    }
}

TEST(MemorySymbols, EverySymbolTheMemoryViewsDrawIsCatalogued) {
    const QStringList catalogue = Symbols::catalogue();
    for (const char* symbol : {"checklist",
                               "calendar.day.timeline.left",
                               "person.2",
                               "folder",
                               "building.2",
                               "number",
                               "magnifyingglass",
                               "brain",
                               "hourglass",
                               "arrow.clockwise",
                               "checkmark.circle.fill",
                               "circle",
                               "ellipsis",
                               "pause.circle",
                               "circle.fill",
                               "exclamationmark.triangle",
                               "lock.open",
                               "pin.fill",
                               "person.crop.circle",
                               "ellipsis.circle",
                               "clock",
                               "envelope",
                               "phone",
                               "at",
                               "xmark",
                               "text.badge.plus"}) {
        EXPECT_TRUE(catalogue.contains(QString::fromUtf8(symbol))) << symbol;
        EXPECT_FALSE(Symbols::icon(QString::fromUtf8(symbol)).isNull()) << symbol;
    }
}

namespace {
std::int64_t person(MemoryStore& store, const std::string& name, std::vector<std::string> aliases = {},
                    std::optional<std::string> role = std::nullopt) {
    aliases.push_back(name);
    return store.knowledge()
        .upsertEntity(EntityType::person, name, aliases, {}, role, std::nullopt, std::nullopt, at(kNow))
        .value();
}
} // namespace

TEST_F(MemoryViewsTest, TheEveryoneAndByMeaningBoxesStandOutFromTheWindow) {
    test::AppLookScope look;
    QWidget window;
    window.setPalette(MemoryWindow::palette());
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    KnowledgeCenter knowledge({});
    auto* people = new EntitiesPane(
        EntityType::person, [this] { return store; }, knowledge, notch);
    column->addWidget(people);
    MemoryNav nav;
    DigestCenter digests(digestServices());
    auto* search = new SearchPane(viewParts(nav, knowledge, digests).search, nullptr);
    column->addWidget(search);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QColor ground = window.palette().color(QPalette::Window);
    for (QCheckBox* box : {people->everyone(), search->findChild<QCheckBox*>("byMeaning")}) {
        ASSERT_TRUE(box);
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(box->text().toStdString() + (checked ? " checked" : " unchecked"));
            box->setChecked(checked);
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QImage shot = box->grab().toImage();
            const double ratio = shot.devicePixelRatio();
            // The box's edge, wherever it is drawn inside the indicator's square, against the window.
            double strongest = 0;
            for (int y = int(indicator.top() * ratio); y < int((indicator.bottom() + 1) * ratio); ++y)
                for (int x = int(indicator.left() * ratio); x < int((indicator.right() + 1) * ratio); ++x)
                    strongest = std::max(strongest, test::contrast(shot.pixelColor(x, y), ground));
            EXPECT_GE(strongest, 3);
        }
    }
}

TEST_F(MemoryViewsTest, EveryLineOfASelectedPersonReadsOnTheSelection) {
    KnowledgeCenter knowledge({});
    person(*store, "Ana Lopez", {}, "Designer");
    person(*store, "Bob Jones");
    EntitiesPane pane(
        EntityType::person, [this] { return store; }, knowledge, notch);
    pane.everyone()->setChecked(true);
    ASSERT_EQ(pane.list()->count(), 2);
    const QPalette palette = MemoryWindow::palette();
    for (int selected = 0; selected < 2; ++selected) {
        pane.list()->setCurrentRow(selected);
        for (int row = 0; row < 2; ++row) {
            const QColor ground = palette.color(row == selected ? QPalette::Highlight : QPalette::Base);
            QWidget* shown = pane.list()->itemWidget(pane.list()->item(row));
            ASSERT_TRUE(shown);
            const QList<ElidedLabel*> lines = shown->findChildren<ElidedLabel*>();
            EXPECT_GE(lines.size(), 2);
            for (const ElidedLabel* line : lines)
                EXPECT_GE(test::contrast(line->color(), ground), 4.5)
                    << line->text().toStdString() << (row == selected ? " selected" : "");
        }
    }
}

TEST_F(MemoryViewsTest, CardWritesOnlyWhatChangedWhenItGoes) {
    KnowledgeCenter knowledge({});
    const std::int64_t id = person(*store, "Robert Smith", {"Bob", "Rob"}, "Designer");
    store->knowledge().updateEntity(id, std::nullopt, std::nullopt, std::nullopt, "Met at the fair",
                                    std::nullopt, std::nullopt);
    const auto storeOf = [this] { return store; };
    {
        EntityCardView card(id, {}, storeOf, knowledge, notch, nullptr);
        ASSERT_TRUE(card.detail());
        EXPECT_EQ(card.roleField()->text(), "Designer");
        EXPECT_EQ(card.notesEditor()->toPlainText(), "Met at the fair");
        EXPECT_EQ(card.findChild<QLabel*>("aliases")->text(), "Also Bob, Rob");
        // Someone else changes the role and notes meanwhile; leaving untouched must not undo that.
        store->knowledge().updateEntity(id, std::nullopt, "Lead", std::nullopt, "Newer notes", std::nullopt,
                                        std::nullopt);
    }
    EXPECT_EQ(sql("SELECT role || '|' || notes FROM entities WHERE id = " + std::to_string(id)),
              "Lead|Newer notes");
    {
        EntityCardView card(id, {}, storeOf, knowledge, notch, nullptr);
        card.orgField()->setText("Acme");
        store->knowledge().updateEntity(id, std::nullopt, std::nullopt, std::nullopt, "Typed elsewhere",
                                        std::nullopt, std::nullopt);
        emit card.orgField()->returnPressed();
        EXPECT_EQ(sql("SELECT org FROM entities WHERE id = " + std::to_string(id)), "Acme");
        card.roleField()->clear();
    }
    EXPECT_EQ(sql("SELECT ifnull(role, '') || '|' || org || '|' || notes FROM entities WHERE id = " +
                  std::to_string(id)),
              "|Acme|Typed elsewhere")
        << "an emptied role is cleared, the notes were never touched";
}

TEST_F(MemoryViewsTest, CardConnectsTwentyRelatedAsTwelvePointsAndTwentyChips) {
    KnowledgeCenter knowledge({});
    const std::int64_t id = person(*store, "Ana Lopez");
    std::vector<std::int64_t> others;
    for (int i = 0; i < 20; ++i) {
        others.push_back(person(*store, "Person " + std::to_string(i)));
        store->knowledge().addRelation(id, others.back(), i % 2 ? "talks_with" : "works_at", std::nullopt);
    }
    EntitiesPane pane(
        EntityType::person, [this] { return store; }, knowledge, notch);
    pane.select(id);
    ASSERT_TRUE(pane.card());
    auto* graph = pane.card()->findChild<RelatedGraph*>();
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->pointCount(), 12u);
    auto* chips = pane.card()->findChild<FlowChips*>();
    ASSERT_TRUE(chips);
    ASSERT_EQ(chips->chips().size(), 20u);

    const auto one = RelatedGraph::points(QSizeF(400, 170), 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].x(), 200, 1e-9);
    EXPECT_NEAR(one[0].y(), 85 - 0.38 * 170, 1e-9)
        << "a single related entity sits straight above the centre";

    // A chip opens that entity's card in the same pane.
    chips->chips()[3]->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane.card());
    EXPECT_EQ(pane.card()->id(), pane.selected().value());
    EXPECT_NE(pane.card()->id(), id);
}

namespace {
// The Memory window's ground around a pane, as the app shows it.
struct MemoryGround {
    MemoryGround() {
        window.setPalette(MemoryWindow::palette());
        window.setAutoFillBackground(true);
        new QVBoxLayout(&window);
    }
    void show(QWidget* pane, QSize size) {
        window.layout()->addWidget(pane);
        window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    QWidget window;
};

// Whether `widget` lies wholly inside `area`'s visible rectangle.
bool inside(const QWidget* widget, const QWidget* area) {
    return area->rect().contains(QRect(widget->mapTo(area, QPoint()), widget->size()));
}
} // namespace

TEST_F(MemoryViewsTest, LongNamesAndRolesEndInAnEllipsisAndNothingScrollsSideways) {
    KnowledgeCenter knowledge({});
    const std::string longName = "Maximiliana Alexandrina Wolkenstein-Trostburg von Kastelruth";
    const std::string longRole = "Principal Staff Engineer for Developer Experience and Platforms";
    ASSERT_EQ(QString::fromStdString(longName).size(), 60);
    const std::int64_t id = person(*store, longName, {}, longRole);
    person(*store, "Bob Jones", {}, "Designer");
    test::AppLookScope look;
    MemoryGround ground;
    auto* pane = new EntitiesPane(
        EntityType::person, [this] { return store; }, knowledge, notch);
    ASSERT_NO_FATAL_FAILURE(ground.show(pane, QSize(900, 600)));
    pane->everyone()->setChecked(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(pane->list()->count(), 2);

    QWidget* viewport = pane->list()->viewport();
    EXPECT_FALSE(pane->list()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(pane->list()->horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < 2; ++i) {
        QWidget* row = pane->list()->itemWidget(pane->list()->item(i));
        ASSERT_TRUE(row);
        for (ElidedLabel* line : row->findChildren<ElidedLabel*>()) {
            SCOPED_TRACE(line->text().toStdString());
            EXPECT_TRUE(inside(line, viewport)) << "within the list";
            const bool isLong = line->text().size() >= 60;
            EXPECT_EQ(line->shownText().endsWith(QStringLiteral("…")), isLong);
            EXPECT_EQ(line->toolTip().contains(line->text()), isLong) << "the whole line in its tooltip";
        }
    }

    // Its card: the name ends in "…" within the card too.
    pane->select(id);
    ASSERT_TRUE(pane->card());
    QCoreApplication::processEvents();
    auto* name = pane->card()->findChild<QWidget*>("name");
    ASSERT_TRUE(name);
    EXPECT_TRUE(inside(name, pane->card()->viewport()));
    EXPECT_LE(pane->card()->widget()->width(), pane->card()->viewport()->width());
    auto* elided = qobject_cast<ElidedLabel*>(name);
    ASSERT_TRUE(elided);
    EXPECT_TRUE(elided->shownText().endsWith(QStringLiteral("…")));
    // The role's field shows the role from its start.
    EXPECT_EQ(pane->card()->roleField()->text(), QString::fromStdString(longRole));
    EXPECT_EQ(pane->card()->roleField()->cursorPosition(), 0);
}

// The connected entities' buttons wrap onto more rows within the card; one wider than the card ends
// in "…" with its whole name in the tooltip, and still opens its entity.
TEST_F(MemoryViewsTest, TheCardsConnectedButtonsStayWithinTheCard) {
    KnowledgeCenter knowledge({});
    const std::int64_t id = person(*store, "Ana Lopez");
    const QString longName = QStringLiteral(
        "The Quarterly Platform Reliability and Developer Experience Migration Programme of 2027");
    const std::int64_t far = person(*store, longName.toStdString());
    store->knowledge().addRelation(id, far, "works_on", std::nullopt);
    for (int i = 0; i < 8; ++i)
        store->knowledge().addRelation(id, person(*store, "Colleague number " + std::to_string(i)),
                                       "talks_with", std::nullopt);
    test::AppLookScope look;
    MemoryGround ground;
    auto* pane = new EntitiesPane(
        EntityType::person, [this] { return store; }, knowledge, notch);
    ASSERT_NO_FATAL_FAILURE(ground.show(pane, QSize(900, 600)));
    pane->everyone()->setChecked(true);
    QCoreApplication::processEvents();
    pane->select(id);
    ASSERT_TRUE(pane->card());
    QCoreApplication::processEvents();
    auto* flow = pane->card()->findChild<FlowChips*>();
    ASSERT_TRUE(flow);
    const std::vector<QPushButton*> chips = flow->chips();
    ASSERT_EQ(chips.size(), 9u);
    QWidget* viewport = pane->card()->viewport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chips.back()->isVisible() && viewport->width() > 300; }))
        << "card " << viewport->width() << " wide, chips shown: " << chips.back()->isVisible()
        << ", card shown: " << pane->card()->isVisible();
    std::set<int> rows;
    QPushButton* longChip = nullptr;
    for (QPushButton* chip : chips) {
        SCOPED_TRACE(chip->text().toStdString());
        EXPECT_TRUE(chip->isVisible());
        EXPECT_TRUE(inside(chip, viewport))
            << "ends at x " << chip->mapTo(viewport, QPoint(chip->width(), 0)).x() << " in a card "
            << viewport->width() << " wide";
        rows.insert(chip->mapTo(viewport, QPoint()).y());
        if (chip->text() == longName)
            longChip = chip;
    }
    EXPECT_GT(rows.size(), 1u) << "the buttons wrap";
    ASSERT_TRUE(longChip);
    EXPECT_LT(longChip->width(), longChip->sizeHint().width());
    EXPECT_EQ(longChip->toolTip(), longName);
    EXPECT_TRUE(chips.back()->toolTip().isEmpty()) << "a name that fits has no tooltip";

    longChip->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane->card());
    EXPECT_EQ(pane->card()->id(), far);
}

TEST_F(MemoryViewsTest, ThePersonCardCountsMentionsInTheSingularAndPlural) {
    KnowledgeCenter knowledge({});
    const std::int64_t ana = person(*store, "Ana Lopez");
    const std::int64_t bob = person(*store, "Bob Jones");
    const std::int64_t segment = store->capture().beginSegment("com.slack", "Slack", "Slack", std::nullopt,
                                                               "Ana", dates::now() - std::chrono::hours(2));
    for (int i = 0; i < 3; ++i) {
        StoreCapture::NewChunk chunk{dates::now() - std::chrono::hours(1), "message", std::nullopt, false,
                                     "Message " + std::to_string(i)};
        store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
        const std::int64_t id = std::stoll(sql("SELECT max(id) FROM chunks"));
        if (i == 0)
            store->knowledge().addMention(ana, id, "author", dates::now() - std::chrono::hours(1), "Slack");
        store->knowledge().addMention(bob, id, "author", dates::now() - std::chrono::hours(1), "Slack");
    }
    const QPalette palette = MemoryWindow::palette();
    const struct {
        std::int64_t id;
        const char* line;
    } cases[] = {{ana, "1 mention in the last 30 days"}, {bob, "3 mentions in the last 30 days"}};
    for (const auto& [id, line] : cases) {
        SCOPED_TRACE(line);
        EntityCardView card(
            id, {}, [this] { return store; }, knowledge, notch, nullptr);
        auto* mentions = card.findChild<QLabel*>("mentions");
        ASSERT_TRUE(mentions);
        EXPECT_EQ(mentions->text(), line);
        // The line is text: it reads on the card's ground.
        const QColor ink = mentions->palette().color(mentions->foregroundRole());
        for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base})
            EXPECT_GE(test::contrast(ink, palette.color(ground)), 4.5) << ink.name().toStdString();
    }
}

TEST_F(MemoryViewsTest, TheGraphsNamesShowTheirStartAndNoConnectorRunsThroughOne) {
    const QString longName = QStringLiteral("Maximiliana Alexandrina Wolkenstein-Trostburg von Kastelruth");
    const auto drawn = [](const QString& centre, const QString& related) {
        RelatedGraph graph(centre, {{related, QStringLiteral("talks_with")}});
        graph.setPalette(MemoryWindow::palette());
        graph.setAutoFillBackground(true);
        graph.resize(400, 170);
        return graph.grab().toImage();
    };

    // Where the related name's letters are drawn, nothing else is: its connector stays clear.
    const QImage named = drawn(QStringLiteral("Ana Lopez"), QStringLiteral("Bob Jones"));
    const QImage unnamed = drawn(QStringLiteral("Ana Lopez"), QString());
    QRect letters;
    for (int y = 0; y < named.height(); ++y)
        for (int x = 0; x < named.width(); ++x)
            if (named.pixel(x, y) != unnamed.pixel(x, y))
                letters |= QRect(x, y, 1, 1);
    ASSERT_FALSE(letters.isEmpty());
    const QRgb ground = unnamed.pixel(0, 0);
    int crossed = 0;
    for (int y = letters.top(); y <= letters.bottom(); ++y)
        for (int x = letters.left(); x <= letters.right(); ++x)
            crossed += unnamed.pixel(x, y) != ground;
    EXPECT_EQ(crossed, 0) << "pixels under the name's letters drawn by something else";

    // A name wider than its room shows its start and ends in "…": a different start shows, a different
    // end does not.
    const QImage whole = drawn(longName, QStringLiteral("Bob Jones"));
    EXPECT_NE(drawn(QStringLiteral("Zz") + longName.mid(2), QStringLiteral("Bob Jones")), whole)
        << "the start is drawn";
    EXPECT_EQ(drawn(longName.left(40) + QString(20, QLatin1Char('x')), QStringLiteral("Bob Jones")), whole)
        << "the end is not";
    // The same for a related name.
    EXPECT_NE(drawn(QStringLiteral("Ana"), QStringLiteral("Zz") + longName.mid(2)),
              drawn(QStringLiteral("Ana"), longName));
}

TEST_F(MemoryViewsTest, AToDosSourceLineReadsOnEveryGroundItIsShownOn) {
    ASSERT_NO_FATAL_FAILURE(seedTodos());
    TodoRow row(seeded(4), *center);
    auto* source = row.findChild<ElidedLabel*>("source");
    ASSERT_TRUE(source);
    const QPalette memory = MemoryWindow::palette();
    // The Memory window's panes, and the notch's home card (a well over the notch's black).
    const QColor grounds[] = {memory.color(QPalette::Window), memory.color(QPalette::Base),
                              test::laidOver(Palette::well(), Qt::black)};
    for (const QColor& ground : grounds)
        EXPECT_GE(test::contrast(source->color(), ground), 4.5) << "on " << ground.name().toStdString();

    // The home card's count beside its title is text too.
    TodoCard card(*center);
    center->reload();
    ASSERT_TRUE(card.headerButton());
    card.resize(400, 200);
    card.show();
    QCoreApplication::processEvents();
    QImage shot(card.headerButton()->size() * card.headerButton()->devicePixelRatio(), QImage::Format_ARGB32);
    shot.setDevicePixelRatio(card.headerButton()->devicePixelRatio());
    const QColor home = test::laidOver(Palette::well(), Qt::black);
    shot.fill(home);
    card.headerButton()->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    double strongest = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            strongest = std::max(strongest, test::contrast(shot.pixelColor(x, y), home));
    EXPECT_GE(strongest, 4.5);
}

TEST_F(MemoryViewsTest, ForgetThenCloseWritesNothing) {
    KnowledgeCenter knowledge({});
    const std::int64_t id = person(*store, "Robert Smith", {"Bob"}, "Designer");
    {
        EntitiesPane pane(
            EntityType::person, [this] { return store; }, knowledge, notch);
        pane.everyone()->setChecked(true);
        ASSERT_EQ(pane.list()->count(), 1);
        pane.list()->setCurrentRow(0);
        ASSERT_TRUE(pane.card());
        pane.card()->roleField()->setText("Manager");
        pane.card()->notesEditor()->setPlainText("Do not keep this");
        pane.card()->forget();
        EXPECT_FALSE(pane.card());
        EXPECT_FALSE(pane.selected());
        EXPECT_EQ(pane.list()->count(), 0) << "the list drops the forgotten entity";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(sql("SELECT forgotten || '|' || quote(role) || '|' || notes FROM entities WHERE id = " +
                  std::to_string(id)),
              "1|NULL|");
}

TEST_F(MemoryViewsTest, MergeBannerMergesUndoesAndNeverAsksAboutARejectedPairAgain) {
    KnowledgeCenter knowledge(
        {.store = [this] { return store; }, .myNames = {}, .now = [this] { return at(clock); }});
    const std::int64_t anna = person(*store, "Anna Smith");
    const std::int64_t annaShort = person(*store, "Anna", {"Anna Smith"});
    person(*store, "Bob Jones");
    person(*store, "Bob", {"Bob Jones"});
    knowledge.refresh();
    ASSERT_EQ(knowledge.suggestions().size(), 2u);
    EntitiesPane pane(
        EntityType::person, [this] { return store; }, knowledge, notch);
    MergeBanner* banner = pane.banner();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_FALSE(banner->card()->isHidden());
    EXPECT_EQ(banner->names()->text(), "Anna Smith and Anna");
    EXPECT_EQ(banner->more()->text(), "1 more");
    EXPECT_TRUE(banner->undoRow()->isHidden());

    banner->mergeShown();
    EXPECT_FALSE(store->knowledge().entityDetail(annaShort)) << "the shorter name is merged away";
    EXPECT_FALSE(banner->undoRow()->isHidden());
    EXPECT_EQ(banner->names()->text(), "Bob Jones and Bob");
    EXPECT_TRUE(banner->more()->isHidden()) << "one suggestion counts no others";

    banner->undo();
    EXPECT_TRUE(banner->undoRow()->isHidden());
    ASSERT_TRUE(store->knowledge().entityDetail(annaShort));
    EXPECT_EQ(store->knowledge().entityDetail(anna)->summary.name, "Anna Smith");

    banner->rejectShown();
    EXPECT_TRUE(banner->isHidden()) << "nothing left to ask or undo takes no space";
    knowledge.refresh();
    EXPECT_TRUE(knowledge.suggestions().empty()) << "a rejected pair never comes back";
    EXPECT_TRUE(banner->isHidden());
    EntitiesPane topics(
        EntityType::topic, [this] { return store; }, knowledge, notch);
    EXPECT_FALSE(topics.banner()) << "only people have the banner";
}

TEST(Timeline, AppsAreDedupedAndCappedAndVisitsReadAsPlaces) {
    std::vector<DayDigest> parts(2);
    parts[0].apps = {"Slack", "Mail", "Slack"};
    parts[1].apps = {"Mail", "A", "B", "C", "D", "E", "F", "G", "H"};
    EXPECT_EQ(DayCard::apps(parts),
              (std::vector<std::string>{"Slack", "Mail", "A", "B", "C", "D", "E", "F"}));

    const Calendar berlin("Europe/Berlin");
    SegmentSummary visit;
    visit.app = "Firefox";
    visit.window = std::string(60, 'w');
    visit.started = at(kMidnight + 14 * 3600 + 5 * 60);
    visit.ended = visit.started + std::chrono::seconds(40);
    EXPECT_EQ(PartSection::place(visit), QString::fromUtf8("Firefox · ") + QString(50, QLatin1Char('w')));
    EXPECT_TRUE(PartSection::when(visit, berlin).endsWith(", 1 min")) << "a 40 s visit lasts a minute";
    EXPECT_TRUE(PartSection::when(visit, berlin).startsWith(EventCard::shortTime(QTime(14, 5)) + ", "))
        << "the start's short time, never with seconds: " << PartSection::when(visit, berlin).toStdString();
    EXPECT_FALSE(PartSection::when(visit, berlin).contains("14:05:00"));
    visit.ended = visit.started + std::chrono::seconds(150);
    EXPECT_TRUE(PartSection::when(visit, berlin).endsWith(", 3 min")) << "halves round away from zero";
    visit.domain = "example.org";
    EXPECT_EQ(PartSection::place(visit), QString::fromUtf8("Firefox · example.org"));
    visit.chat = "Ana Lopez";
    EXPECT_EQ(PartSection::place(visit), QString::fromUtf8("Firefox · Ana Lopez"));

    EXPECT_EQ(DayCard::title("2026-01-05", at(kNow), berlin), "Today");
    EXPECT_EQ(DayCard::title("2026-01-04", at(kNow), berlin), "Yesterday");
    EXPECT_EQ(DayCard::title("2026-01-04", at(kMidnight + 3600), berlin), "Yesterday")
        << "before 05:00 the new day has not begun";
    EXPECT_EQ(DayCard::title("not a day", at(kNow), berlin), "not a day");
    EXPECT_EQ(DayCard::subtitle("not a day", berlin), "");
}

TEST_F(MemoryViewsTest, TimelineShowsDaysNewestFirstAndForgetsAVisit) {
    DigestCenter digests({settings.get(), [this] { return store; }, [] { return true; },
                          [this]() -> AIClient& { return *client; }, [this] { return at(clock); },
                          [] { return Calendar("Europe/Berlin"); }, [] { return std::string("en"); }});
    const auto digest = [](std::string day, std::string part, std::vector<std::string> bullets,
                           std::vector<std::string> apps) {
        return DayDigest{std::move(day), std::move(part), std::move(bullets), std::move(apps), at(kNow)};
    };
    store->knowledge().upsertDigest(digest("2026-01-05", "afternoon", {"c", "d", "e"}, {"Mail", "Slack"}));
    store->knowledge().upsertDigest(digest("2026-01-05", "morning", {"a", "b"}, {"Slack"}));
    store->knowledge().upsertDigest(digest("2026-01-04", "evening", {"x", "y", "z"}, {"Zed"}));
    const std::int64_t segment =
        store->capture().beginSegment("org.example.Chat", "Chat", "General", std::nullopt,
                                      std::string("Ana Lopez"), at(kMidnight + 7 * 3600));
    const StoreCapture::NewChunk chunk{at(kMidnight + 7 * 3600 + 300), "message", "Ana", false,
                                       "See you at ten"};
    store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    digests.reload();
    TimelineServices services;
    services.store = [this] { return store; };
    int stats = 0;
    services.refreshStats = [&stats] { ++stats; };
    services.now = [this] { return at(clock); };
    services.calendar = [] { return Calendar("Europe/Berlin"); };
    TimelinePane pane(digests, services);
    const auto cards = pane.cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->findChild<QLabel*>("title")->text(), "Today");
    EXPECT_EQ(cards[1]->findChild<QLabel*>("title")->text(), "Yesterday");

    const auto bullets = [](const DayCard* card) {
        std::vector<std::pair<QString, double>> out;
        for (const QWidget* row : all<QWidget>(card, "bullet"))
            out.emplace_back(row->findChild<QWidget*>("text")->property("text").toString(),
                             row->property("opacity").toDouble());
        return out;
    };
    EXPECT_EQ(bullets(cards[0]),
              (std::vector<std::pair<QString, double>>{{"a", 1.0}, {"b", 1.0}, {"c", 0.45}}))
        << "morning first, the third fades";
    ASSERT_TRUE(cards[0]->showMore());
    EXPECT_EQ(cards[0]->showMore()->text(), "Show 2 more");
    EXPECT_FALSE(cards[1]->showMore()) << "exactly three bullets need no more";
    EXPECT_EQ(bullets(cards[1]).back().second, 1.0);
    QStringList apps;
    for (const QLabel* chip : all<QLabel>(cards[0], "app"))
        apps << chip->text();
    EXPECT_EQ(apps, (QStringList{"Slack", "Mail"}));

    cards[0]->setExpanded(true);
    const auto parts = cards[0]->findChildren<PartSection*>();
    ASSERT_EQ(parts.size(), 2u);
    PartSection* morning = parts[0];
    EXPECT_FALSE(morning->sources()) << "visits are read only when Sources opens";
    morning->sourcesToggle()->setChecked(true);
    ASSERT_TRUE(morning->sources());
    ASSERT_EQ(morning->sources()->size(), 1u);
    EXPECT_EQ(morning->sources()->front().id, segment);

    morning->forget(segment);
    QCoreApplication::processEvents();
    EXPECT_TRUE(morning->sources()->empty());
    EXPECT_EQ(stats, 1);
    EXPECT_TRUE(morning->findChild<QLabel*>("nothingLeft"));
    EXPECT_EQ(sql("SELECT count(*) FROM segments"), "0");
    EXPECT_EQ(bullets(cards[0]).size(), 5u) << "an open card shows every bullet of its parts";
    EXPECT_FALSE(cards[0]->showMore());
    EXPECT_EQ(digests.digests().size(), 3u) << "the digest stays as it was";
}

TEST_F(MemoryViewsTest, VisitRowsShowTheAppsIconOnlyWhenItHasOne) {
    DigestCenter digests({settings.get(), [this] { return store; }, [] { return true; },
                          [this]() -> AIClient& { return *client; }, [this] { return at(clock); },
                          [] { return Calendar("Europe/Berlin"); }, [] { return std::string("en"); }});
    store->knowledge().upsertDigest(DayDigest{"2026-01-05", "morning", {"a"}, {"Chat", "Notes"}, at(kNow)});
    for (const auto& [bundle, name] :
         {std::pair{"org.example.Chat", "Chat"}, {"org.example.Notes", "Notes"}}) {
        const std::int64_t segment = store->capture().beginSegment(bundle, name, "Window", std::nullopt,
                                                                   std::nullopt, at(kMidnight + 7 * 3600));
        const StoreCapture::NewChunk chunk{at(kMidnight + 7 * 3600 + 60), "text", std::nullopt, false,
                                           "hello"};
        store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    }
    digests.reload();
    QPixmap red(32, 32);
    red.fill(Qt::red);
    std::vector<std::string> asked;
    TimelineServices services;
    services.store = [this] { return store; };
    services.refreshStats = [] {};
    services.now = [this] { return at(clock); };
    services.calendar = [] { return Calendar("Europe/Berlin"); };
    services.icon = [&](const std::string& appId) {
        asked.push_back(appId);
        return appId == "org.example.Chat" ? QIcon(red) : QIcon();
    };
    TimelinePane pane(digests, services);
    ASSERT_EQ(pane.cards().size(), 1u);
    pane.cards()[0]->setExpanded(true);
    PartSection* morning = pane.cards()[0]->findChild<PartSection*>();
    ASSERT_TRUE(morning);
    EXPECT_TRUE(asked.empty()) << "icons are looked up with the visits";
    morning->sourcesToggle()->setChecked(true);
    std::map<QString, QLabel*> iconOf;
    for (QWidget* row : all<QWidget>(morning, "visit")) {
        for (const ElidedLabel* label : row->findChildren<ElidedLabel*>())
            if (label->text().contains(QString::fromUtf8(" · ")))
                iconOf[label->text()] = row->findChild<QLabel*>("appIcon");
    }
    ASSERT_EQ(iconOf.size(), 2u);
    QLabel* chat = iconOf[QString::fromUtf8("Chat · Window")];
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->size(), QSize(16, 16));
    EXPECT_EQ(chat->pixmap().toImage().pixelColor(4, 4), QColor(Qt::red));
    EXPECT_FALSE(iconOf[QString::fromUtf8("Notes · Window")]) << "no icon, no space kept for one";
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"org.example.Chat", "org.example.Notes"}));
}

TEST_F(MemoryViewsTest, SummariseTodayAsksTheServiceAndShowsTheDay) {
    registerOrFail();
    DigestCenter digests(digestServices());
    halfAnHourInSlackThisMorning();
    const TimelineServices services = timelineServices();
    TimelinePane pane(digests, services);
    ASSERT_TRUE(pane.findChild<EmptyState*>("noDays"));

    Answer slow = Answer::json(
        200, {{"parts", Json::array({{{"part", "morning"},
                                      {"bullets", {"Planned Friday's launch with Ana", "Sent the deck"}},
                                      {"apps", {"Slack"}}}})}});
    slow.streamed = true;
    slow.chunkDelay = std::chrono::milliseconds(300);
    server.script("/v1/digest", slow);
    pane.summariseButton()->click();
    ASSERT_TRUE(digests.building());
    EXPECT_FALSE(pane.summariseButton()->isEnabled()) << "the button waits for the build";
    ASSERT_TRUE(waitFor([&] { return !digests.building(); }));
    EXPECT_TRUE(pane.summariseButton()->isEnabled());

    const auto sent = server.requests("/v1/digest");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body["day"], "2026-01-05");
    ASSERT_EQ(body["parts"].size(), 1u);
    EXPECT_EQ(body["parts"][0]["part"], "morning");
    EXPECT_EQ(body["parts"][0]["segments"][0]["chat"], "Ana Lopez");
    ASSERT_EQ(pane.cards().size(), 1u) << "the new day replaces the empty state at once";
    EXPECT_FALSE(pane.findChild<EmptyState*>("noDays"));
    const DayCard* today = pane.cards()[0];
    EXPECT_EQ(today->findChild<QLabel*>("title")->text(), "Today");
    QStringList shown;
    for (const QWidget* row : all<QWidget>(today, "bullet"))
        shown << row->findChild<ElidedLabel*>("text")->text();
    EXPECT_EQ(shown, (QStringList{"Planned Friday's launch with Ana", "Sent the deck"}));

    // A failed build leaves the day as it was and the button usable.
    server.script("/v1/digest", Answer::json(500, {{"message", "Down"}}));
    pane.summariseButton()->click();
    ASSERT_TRUE(waitFor([&] { return !digests.building(); }));
    EXPECT_EQ(server.requests("/v1/digest").size(), 2u);
    EXPECT_TRUE(pane.summariseButton()->isEnabled());
    ASSERT_EQ(pane.cards().size(), 1u);
    EXPECT_EQ(all<QWidget>(pane.cards()[0], "bullet").size(), 2u);
}

TEST_F(MemoryViewsTest, ADayOpensWithItsSpringUnlessMotionIsReduced) {
    auto motion = std::make_unique<FakeMotion>();
    FakeMotion* reduce = motion.get();
    Platform::setMotion(std::move(motion));
    DigestCenter digests({settings.get(), [this] { return store; }, [] { return true; },
                          [this]() -> AIClient& { return *client; }, [this] { return at(clock); },
                          [] { return Calendar("Europe/Berlin"); }, [] { return std::string("en"); }});
    store->knowledge().upsertDigest(
        DayDigest{"2026-01-05", "morning", {"a", "b", "c", "d"}, {"Chat"}, at(kNow)});
    store->knowledge().upsertDigest(
        DayDigest{"2026-01-05", "evening", {"e", "f", "g", "h"}, {"Chat"}, at(kNow)});
    digests.reload();
    TimelineServices services;
    services.now = [this] { return at(clock); };
    services.calendar = [] { return Calendar("Europe/Berlin"); };
    TimelinePane pane(digests, services);
    pane.resize(800, 700);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    DayCard* card = pane.cards().at(0);
    const int closed = card->bodyClip()->height();
    ASSERT_GT(closed, 0);

    card->showMore()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->expanded(); }, 2000));
    ASSERT_TRUE(card->isAnimating());
    EXPECT_EQ(card->animationMs(), std::lround(DayCard::openingSpring().settlingTime() * 1000));
    EXPECT_LE(card->bodyClip()->maximumHeight(), closed + 2) << "the open day starts at the closed height";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isAnimating(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(card->bodyClip()->maximumHeight(), QWIDGETSIZE_MAX) << "at rest nothing is held";
    QWidget* body = card->findChild<QWidget*>("body");
    EXPECT_GE(body->height(), body->sizeHint().height() - 1);
    EXPECT_GT(card->bodyClip()->height(), closed);
    EXPECT_EQ(card->findChildren<PartSection*>().size(), 2u);

    reduce->set(true);
    card->setExpanded(false);
    EXPECT_FALSE(card->isAnimating()) << "reduced motion closes at once";
    EXPECT_TRUE(card->showMore());
    Platform::setMotion(nullptr);
}

namespace {

// What the notice line at the top of `view` says; empty while it is hidden or missing.
QString noticeOf(const QWidget* view) {
    const auto* line = view->findChild<QWidget*>("notice", Qt::FindDirectChildrenOnly);
    if (!line || line->isHidden())
        return {};
    const auto* text = line->findChild<QLabel*>("noticeText");
    return text ? text->text() : QString();
}

TodoRow* rowOf(const QWidget* view, const std::string& title) {
    for (TodoRow* row : all<TodoRow>(view))
        if (row->todo().title == title)
            return row;
    return nullptr;
}

} // namespace

TEST_F(MemoryViewsTest, ChangesTheStoreRefusesAreSaidWhereTheyWereMadeAndLogged) {
    KnowledgeCenter knowledge(
        {.store = [this] { return store; }, .myNames = {}, .now = [this] { return at(clock); }});
    const auto storeOf = [this] { return store; };
    stored("Send the deck", Status::suggested);
    autoDone("Sign the form", kNow - 600, Status::suggested);
    const std::int64_t ana = person(*store, "Ana Lopez", {}, "Designer");
    person(*store, "Anna Smith");
    person(*store, "Anna", {"Anna Smith"});
    person(*store, "Bob Jones");
    person(*store, "Bob", {"Bob Jones"});
    knowledge.refresh();
    center->reload();
    DigestCenter digests(digestServices());
    store->knowledge().upsertDigest(
        DayDigest{"2026-01-05", "morning", {"Planned the launch"}, {"Chat"}, at(kNow)});
    const std::int64_t visit =
        store->capture().beginSegment("org.example.Chat", "Chat", "General", std::nullopt,
                                      std::string("Ana Lopez"), at(kMidnight + 7 * 3600));
    const StoreCapture::NewChunk chunk{at(kMidnight + 7 * 3600 + 300), "message", "Ana", false,
                                       "See you at ten"};
    store->capture().addChunks(visit, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    digests.reload();
    const TimelineServices services = timelineServices();

    TodosPane todos(*center);
    EntitiesPane people(EntityType::person, storeOf, knowledge, notch, center.get());
    people.select(ana);
    ASSERT_TRUE(people.card());
    TimelinePane timeline(digests, services);
    ASSERT_EQ(timeline.cards().size(), 1u);
    timeline.cards()[0]->setExpanded(true);
    PartSection* morning = timeline.cards()[0]->findChild<PartSection*>();
    ASSERT_TRUE(morning);
    morning->sourcesToggle()->setChecked(true);

    people.banner()->mergeShown(); // Anna Smith and Anna, while the store still takes changes
    ASSERT_TRUE(knowledge.lastMerge());

    // The disk the memory database lives on has gone read-only.
    store->exec("PRAGMA query_only = ON");
    // As the app logs by default: titles and names are captured text, which stays out.
    QLoggingCategory::setFilterRules(
        QStringLiteral("com.nelu.kivro.*.debug=false\ncom.nelu.kivro.*.info=false"));
    LogCapture log;
    struct Case {
        const char* what;
        std::function<void()> act;
        const QWidget* view;
        QString said;
    };
    const Case cases[] = {
        {"done", [&] { rowOf(todos.content(), "Send the deck")->doneButton()->click(); }, &todos,
         QString::fromUtf8("“Send the deck” wasn't saved")},
        {"undo a tick-off", [&] { todos.content()->findChild<QPushButton*>("undo")->click(); }, &todos,
         QString::fromUtf8("“Sign the form” wasn't saved")},
        {"never suggest", [&] { rowOf(todos.content(), "Send the deck")->neverSuggest(); }, &todos,
         "The suggestions from Slack weren't all dismissed"},
        {"pin", [&] { people.card()->togglePin(); }, &people, "Ana Lopez wasn't pinned"},
        {"forget", [&] { people.card()->forget(); }, &people, "Ana Lopez wasn't forgotten"},
        {"notes",
         [&] {
             people.card()->notesEditor()->setPlainText("Prefers mornings");
             people.card()->save();
         },
         &people, "Your changes to Ana Lopez weren't saved"},
        {"hide with notes typed", [&] { people.card()->hideEntity(); }, &people,
         "Your changes to Ana Lopez weren't saved"},
        {"undo a merge", [&] { people.banner()->undo(); }, &people, "The merge wasn't undone"},
        {"merge", [&] { people.banner()->mergeShown(); }, &people, "Bob Jones and Bob weren't merged"},
        {"not the same", [&] { people.banner()->rejectShown(); }, &people,
         QString::fromUtf8("“Not the Same” wasn't saved for Bob Jones and Bob")},
        {"forget a visit", [&] { morning->forget(visit); }, &timeline, "That visit wasn't forgotten"},
    };
    for (const Case& c : cases) {
        c.act();
        QCoreApplication::processEvents();
        const QString notice = noticeOf(c.view);
        ASSERT_TRUE(notice.startsWith(c.said + ": ")) << c.what << ": " << notice;
        EXPECT_TRUE(notice.contains("readonly")) << c.what << ": the store's reason is given";
        EXPECT_TRUE(log.has({"com.nelu.kivro.memory", "wasn't saved", "readonly"})) << c.what;
    }
    for (const char* captured : {"Send the deck", "Sign the form", "Ana Lopez", "Bob"})
        for (const QString& line : log.all())
            EXPECT_FALSE(line.contains(QString::fromUtf8(captured))) << line.toStdString();
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(statusOf(rowOf(todos.content(), "Send the deck")->todo().id), Status::suggested);
    ASSERT_TRUE(people.card()) << "a card that was not forgotten stays";
    EXPECT_FALSE(people.card()->forgotten());
    EXPECT_EQ(people.card()->notesEditor()->toPlainText(), "Prefers mornings") << "what was typed stays";
    EXPECT_TRUE(knowledge.lastMerge()) << "a merge not undone can still be undone";
    ASSERT_EQ(morning->sources()->size(), 1u) << "a visit still captured keeps its row";
    EXPECT_FALSE(all<QWidget>(morning, "visit").empty());
    store->exec("PRAGMA query_only = OFF");
}

TEST_F(MemoryViewsTest, CheckNowSaysWhyTheServiceFoundNothing) {
    const auto segment =
        store->capture().beginSegment("com.slack", "Slack", "Slack", std::nullopt, "Ana", at(kNow - 600));
    StoreCapture::NewChunk chunk{at(kNow - 60), "message", std::nullopt, false, "Can you send the deck?"};
    store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    TodosPane pane(*center);
    LogCapture log;
    for (const ServiceFailure& c : serviceFailures("/v1/extract")) {
        c.arrange();
        pane.checkNow()->click();
        ASSERT_TRUE(waitFor([&] { return !center->extracting() && !noticeOf(&pane).isEmpty(); })) << c.what;
        EXPECT_EQ(noticeOf(&pane), "Couldn't check for to-dos: " + c.reason) << c.what;
    }
    EXPECT_TRUE(log.has({"com.nelu.kivro.todos", "extract failed", "The service is down"}));
    EXPECT_TRUE(log.has({"com.nelu.kivro.todos", "extract failed", "Connection refused"}));
}

TEST_F(MemoryViewsTest, SummariseIsOneButtonThatSaysWhyTheServiceWroteNothing) {
    DigestCenter digests(digestServices());
    halfAnHourInSlackThisMorning();
    const TimelineServices services = timelineServices();
    TimelinePane pane(digests, services);
    ASSERT_TRUE(pane.findChild<EmptyState*>("noDays"));
    QStringList summarise;
    for (const QPushButton* button : all<QPushButton>(&pane))
        if (button->text().startsWith("Summarise"))
            summarise << button->text();
    EXPECT_EQ(summarise, QStringList{"Summarise Today"}) << "one button, the empty state's text points to it";

    LogCapture log;
    for (const ServiceFailure& c : serviceFailures("/v1/digest")) {
        c.arrange();
        pane.summariseButton()->click();
        ASSERT_TRUE(waitFor([&] { return !digests.building() && !noticeOf(&pane).isEmpty(); })) << c.what;
        EXPECT_EQ(noticeOf(&pane), "Couldn't summarise today: " + c.reason) << c.what;
        EXPECT_TRUE(log.has({"com.nelu.kivro.digests", "digest failed", c.reason})) << c.what;
        EXPECT_TRUE(pane.summariseButton()->isEnabled());
    }
}

TEST_F(MemoryViewsTest, ADueDateWithoutATimeIsThatDayWhereverTheUserIs) {
    // Due "2026-01-09", a Friday, as the AI service gives a date without a time.
    const TimePoint friday = at(1767916800);
    struct Case {
        const char* zone;
        int day, hour; // the user's wall clock in January 2026
        const char* source;
    };
    const Case cases[] = {
        {"America/Los_Angeles", 7, 10, "due in 2 days"}, // Wednesday
        {"America/Los_Angeles", 8, 17, "due tomorrow"},  // Thursday evening, Friday in UTC
        {"Pacific/Auckland", 8, 22, "due tomorrow"},     // Thursday night, Thursday morning in UTC
        {"Pacific/Auckland", 9, 8, "due today"},         // Friday morning, still Thursday in UTC
        {"Europe/Berlin", 9, 12, "due today"},
    };
    for (const Case& c : cases) {
        const ProcessZone zone(c.zone);
        clock = dates::unixSeconds(*Calendar::current().date(2026, 1, c.day, c.hour));
        TodoCenter local(*settings, *client, inTheProcessZone());
        MemoryTodo todo = stored("Send the deck", Status::confirmed);
        todo.due = friday;
        store->knowledge().updateTodo(todo);
        TodoRow row(todo, local);
        const auto* source = row.findChild<ElidedLabel*>("source");
        ASSERT_TRUE(source);
        EXPECT_EQ(source->text(), QString::fromUtf8("Slack · Ana Lopez · ") + c.source)
            << c.zone << " " << c.day;
        store->exec("DELETE FROM todos");
    }

    // Unseen for ten days: stale once its day has begun where the user is, not before.
    const ProcessZone zone("America/Los_Angeles");
    TodoCenter local(*settings, *client, inTheProcessZone());
    MemoryTodo todo = stored("Send the deck", Status::confirmed);
    todo.due = friday;
    todo.lastEvidence = friday - std::chrono::hours(240);
    store->knowledge().updateTodo(todo);
    clock = dates::unixSeconds(*Calendar::current().date(2026, 1, 8, 17));
    local.tick();
    EXPECT_EQ(local.todo(todo.id)->status, Status::confirmed) << "Thursday evening in Los Angeles";
    clock = dates::unixSeconds(*Calendar::current().date(2026, 1, 9, 0, 30));
    local.tick();
    EXPECT_EQ(local.todo(todo.id)->status, Status::stale) << "Friday has begun";
}

TEST_F(MemoryViewsTest, PinningWritesWhatWasTypedBeforeTheCardIsReadAgain) {
    KnowledgeCenter knowledge({});
    const std::int64_t id = person(*store, "Ana Lopez", {}, "Designer");
    EntityCardView card(
        id, {}, [this] { return store; }, knowledge, notch, nullptr);
    card.notesEditor()->setPlainText("Prefers mornings");
    card.roleField()->setText("Lead designer");
    card.togglePin();
    ASSERT_TRUE(card.detail());
    EXPECT_TRUE(card.detail()->summary.pinned);
    EXPECT_EQ(card.notesEditor()->toPlainText(), "Prefers mornings");
    EXPECT_EQ(card.roleField()->text(), "Lead designer");
    EXPECT_EQ(sql("SELECT role || '|' || notes FROM entities WHERE id = " + std::to_string(id)),
              "Lead designer|Prefers mornings");
}

TEST_F(MemoryViewsTest, TheWindowSelectsInItsOwnColourAndTheEmptySearchSaysWhatToType) {
    settings->set(Keys::memoryEnabled, true);
    MemoryNav nav;
    KnowledgeCenter knowledge({});
    DigestCenter digests(digestServices());
    MemoryWindow holder([&] { return viewParts(nav, knowledge, digests); });
    holder.show(MemorySection::search);
    QWidget* window = holder.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* sidebar = window->findChild<QTreeWidget*>("memorySidebar");
    ASSERT_TRUE(sidebar && sidebar->currentItem());
    const QRect row = sidebar->visualItemRect(sidebar->currentItem());
    const QColor drawn = sidebar->viewport()->grab().toImage().pixelColor(row.right() - 4, row.center().y());
    const QColor selection = window->palette().color(QPalette::Highlight);
    const int distance = std::abs(drawn.red() - selection.red()) +
                         std::abs(drawn.green() - selection.green()) +
                         std::abs(drawn.blue() - selection.blue());
    EXPECT_LT(distance, 24) << "the selected row is drawn in " << drawn.name().toStdString() << ", not "
                            << selection.name().toStdString();

    auto* search = window->findChild<SearchPane*>();
    ASSERT_TRUE(search);
    const QWidget* hint = search->findChild<QWidget*>("searchHint");
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(search->findChild<QLabel*>("hintText")->text().isEmpty());
    search->field()->setText("deck");
    EXPECT_FALSE(hint->isVisible()) << "a query replaces the hint";
    search->field()->clear();
    EXPECT_TRUE(hint->isVisible());
    window->close();
    settings->set(Keys::memoryEnabled, false);
}

// Closed, the window goes with its panes; the next show makes a new one from the parts given then,
// at the section asked for.
TEST_F(MemoryViewsTest, AClosedWindowGoesAndTheNextShowMakesItAnew) {
    settings->set(Keys::memoryEnabled, true);
    MemoryNav nav;
    KnowledgeCenter knowledge({});
    DigestCenter digests(digestServices());
    int made = 0;
    MemoryWindow holder([&] {
        ++made;
        return viewParts(nav, knowledge, digests);
    });
    holder.show(MemorySection::search);
    holder.show(MemorySection::search);
    QPointer<QWidget> window = holder.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(made, 1);
    QPointer<SearchPane> pane = window->findChild<SearchPane*>();
    ASSERT_TRUE(pane);

    window->close();
    EXPECT_EQ(holder.window(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "a closed window is kept";
    EXPECT_TRUE(pane.isNull()) << "a closed window's pane is kept";

    holder.show(MemorySection::timeline);
    window = holder.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->findChild<TimelinePane*>());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings->set(Keys::memoryEnabled, false);
}
