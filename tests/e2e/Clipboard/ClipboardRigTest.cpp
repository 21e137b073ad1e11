// The built app on the rig's display: real copies by xclip and by a fixture that offers chosen
// types, the hot key typed through XTest, and the MCP command's live tools end to end.
#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/Clipboard/ClipboardHistory.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include "ClipOffer.h"
#include "RapidCopies.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kivro;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

fs::path clipboardFolder() {
    return paths::productFolder() / "Clipboard";
}

// One raw line on the agent socket, as the MCP command sends it; the reply line.
std::string askApp(const std::string& json) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (paths::productFolder() / "agent.sock").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const std::string line = "mcp\t" + json + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        reply.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return reply;
}

Json newest(int limit = 1) {
    return Json::parse(askApp(Json{{"tool", "get_clipboard"}, {"limit", limit}}.dump()), nullptr, false);
}

QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, arguments);
    p.waitForStarted();
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// xclip forks and keeps serving the selection after it returns.
void xclipCopy(const QByteArray& text) {
    run("xclip", {"-selection", "clipboard", "-i"}, text);
}

// Two poll ticks and a margin.
void letThePollRun() {
    QTest::qWait(1300);
}

std::string newestText() {
    const Json reply = newest();
    if (!reply.contains("items") || reply["items"].empty())
        return "<empty>";
    return reply["items"][0]["kind"].get<std::string>() + ":" + reply["items"][0]["text"].get<std::string>();
}

class McpChild {
public:
    McpChild() {
        m_process.start(KIVRO_MCP_PROGRAM, QStringList());
        m_process.waitForStarted();
    }
    ~McpChild() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    Json call(int id, const std::string& tool, const Json& arguments) {
        const Json request = {{"jsonrpc", "2.0"},
                              {"id", id},
                              {"method", "tools/call"},
                              {"params", {{"name", tool}, {"arguments", arguments}}}};
        m_process.write(QByteArray::fromStdString(request.dump() + "\n"));
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(15000))
                return {};
        const Json reply = Json::parse(m_process.readLine().toStdString(), nullptr, false);
        return reply.is_discarded() ? Json() : reply["result"];
    }

private:
    QProcess m_process;
};

std::string resultText(const Json& result) {
    return result.is_object() ? result["content"][0]["text"].get<std::string>() : "<no result>";
}

QByteArray png() {
    QImage image(12, 9, QImage::Format_ARGB32);
    image.fill(QColor(20, 140, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

void seedHistory(const std::vector<std::pair<ClipItem::Kind, std::string>>& items) {
    ClipboardHistory history;
    double date = 800000000;
    for (const auto& [kind, text] : items) {
        ClipItem item;
        item.id = clipids::make();
        item.kind = kind;
        item.text = text;
        item.date = dates::fromReferenceSeconds(date++);
        if (kind == ClipItem::Kind::image)
            item.digest = std::string(64, 'a');
        else
            item.sourceApp = "Text Editor";
        history.items.insert(history.items.begin(), item);
    }
    files::createDirectories(clipboardFolder(), 0700);
    test::writeFile(clipboardFolder() / "history.json", history.encode());
}

} // namespace

TEST(ClipboardRig, CopiesByOtherProgramsReachTheHistoryUnlessConcealed) {
    const mode_t old = ::umask(022);
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    ::umask(old);

    xclipCopy("copied by xclip");
    ASSERT_TRUE(QTest::qWaitFor([] { return newestText() == "text:copied by xclip"; }, 20000))
        << newestText();
    EXPECT_FALSE(newest()["items"][0].contains("app")) << newest().dump();

    struct Marker {
        const char* type;
        const char* data;
    };
    const Marker markers[] = {
        {"org.nspasteboard.ConcealedType", ""},         {"org.nspasteboard.TransientType", ""},
        {"org.nspasteboard.AutoGeneratedType", ""},     {"com.agilebits.onepassword", "1"},
        {"de.petermaurer.TransientPasteboardType", ""}, {"x-kde-passwordManagerHint", "secret"},
    };
    for (const Marker& marker : markers) {
        test::ClipOffer offer(
            {QStringLiteral("text/plain=hunter2"), QString::fromLatin1(marker.type) + "=" + marker.data});
        ASSERT_TRUE(offer.ready()) << marker.type;
        letThePollRun();
        EXPECT_EQ(newestText(), "text:copied by xclip") << marker.type;
    }

    {
        test::ClipOffer files(
            {QStringLiteral("text/uri-list=file:///home/u/report.pdf\r\nfile:///home/u/b%20c.txt\r\n"),
             QStringLiteral("text/plain=report.pdf")});
        ASSERT_TRUE(files.ready());
        ASSERT_TRUE(
            QTest::qWaitFor([] { return newestText() == "file:/home/u/report.pdf\n/home/u/b c.txt"; }, 20000))
            << newestText();
    }
    const fs::path image = test::makeTempDir("img") / "blue.png";
    test::writeFile(image, png().toStdString());
    {
        test::ClipOffer offer({QStringLiteral("image/png=@") + QString::fromStdString(image.string())});
        ASSERT_TRUE(offer.ready());
        ASSERT_TRUE(QTest::qWaitFor([] { return newestText() == "image:"; }, 20000)) << newestText();
    }
    {
        // An owner that never answers: nothing recorded, and the app still answers at once.
        test::ClipOffer hung({QStringLiteral("--hang"), QStringLiteral("text/plain=never read")});
        ASSERT_TRUE(hung.ready());
        letThePollRun();
        EXPECT_EQ(newestText(), "image:");
    }

    // xclip's bare window names no app; the app in front did not make the copy.
    EXPECT_TRUE(QTest::qWaitFor([] { return test::recordedTexts().contains("copied by xclip"); }, 20000));
    EXPECT_EQ(files::permissions(clipboardFolder()), 0700u);
    EXPECT_EQ(files::permissions(clipboardFolder() / "history.journal"), 0600u);
    std::size_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(clipboardFolder())) {
        if (entry.path().extension() == ".png") {
            // The image's thumbnail may be kept beside it.
            pngs += entry.path().stem().extension() != ".thumb";
            EXPECT_EQ(files::permissions(entry.path()), 0600u);
        }
    }
    EXPECT_EQ(pngs, 1u);
    EXPECT_TRUE(kivro.stop());
}

TEST(ClipboardRig, TheHotKeyOpensTheSearchAndReturnCopiesTheItem) {
    seedHistory({{ClipItem::Kind::text, "alpha note for later"}, {ClipItem::Kind::text, "beta"}});
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // Pressed again, as a user would, until the app heard it; typed again until the search had the
    // keyboard, which the desktop hands over a moment after the notch opens.
    bool heard = false;
    for (int attempt = 0; attempt < 4 && !heard; ++attempt) {
        run("xdotool", {"key", "--clearmodifiers", "shift+super+space"});
        heard = kivro.waitFor("action:clipboard", 15000);
    }
    ASSERT_TRUE(heard) << kivro.stderrText().toStdString();
    const auto picked = [] {
        return run("xclip", {"-o", "-selection", "clipboard"}) == "alpha note for later";
    };
    for (int attempt = 0; attempt < 6 && !picked(); ++attempt) {
        run("xdotool", {"key", "ctrl+a"});
        run("xdotool", {"type", "--delay", "30", "alpha"});
        run("xdotool", {"key", "Return"});
        QTest::qWaitFor(picked, 5000);
    }
    EXPECT_TRUE(picked()) << run("xclip", {"-o", "-selection", "clipboard"}).toStdString();
    // Picked, not recorded a second time.
    letThePollRun();
    const Json reply = newest(10);
    ASSERT_EQ(reply["items"].size(), 2u) << reply.dump();
    EXPECT_EQ(reply["items"][0]["text"], "alpha note for later");
}

TEST(ClipboardRig, TheMcpCommandsLiveToolsReachTheRunningApp) {
    std::vector<std::pair<ClipItem::Kind, std::string>> seeded;
    for (int i = 0; i < 59; ++i)
        seeded.emplace_back(ClipItem::Kind::text, "clip " + std::to_string(i));
    seeded.emplace_back(ClipItem::Kind::image, "A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B.png");
    seedHistory(seeded);

    // One old open to-do behind 5,001 newer ones, and one already done.
    std::int64_t oldID = 0, doneID = 0;
    {
        files::createDirectories(paths::productFolder(), 0700);
        MemoryStore store(paths::productFolder() / "memory.sqlite", false);
        MemoryTodo todo;
        todo.title = "Send the signed invoice to Odile";
        todo.status = MemoryTodo::Status::confirmed;
        todo.lastEvidence = dates::fromUnixSeconds(1'000'000);
        oldID = store.knowledge().insertTodo(todo, {});
        todo.title = "Water the plants";
        todo.status = MemoryTodo::Status::done;
        doneID = store.knowledge().insertTodo(todo, {});
        todo.status = MemoryTodo::Status::suggested;
        for (int i = 0; i < 5001; ++i) {
            todo.title = "newer " + std::to_string(i);
            todo.lastEvidence = dates::fromUnixSeconds(2'000'000 + i);
            store.knowledge().insertTodo(todo, {});
        }
    }
    test::writeFile(paths::configFolder() / "settings.json", R"({"memoryEnabled": true})");

    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    McpChild mcp;

    EXPECT_TRUE(resultText(mcp.call(1, "get_clipboard", {{"limit", 0}}))
                    .starts_with("1 clipboard item, newest first"));
    EXPECT_TRUE(resultText(mcp.call(2, "get_clipboard", {{"limit", 500}}))
                    .starts_with("50 clipboard items, newest first"));
    EXPECT_EQ(Json::parse(askApp(R"({"tool":"get_clipboard","limit":"3"})"))["items"].size(), 10u);
    const Json image = newest()["items"][0];
    EXPECT_EQ(image["kind"], "image");
    EXPECT_EQ(image["text"], "");
    EXPECT_FALSE(image.contains("app"));

    const std::string due = dates::iso8601(dates::now() + std::chrono::hours(30)).substr(0, 16);
    const Json added = mcp.call(3, "add_reminder", {{"text", "call Yuki"}, {"at", due}});
    EXPECT_TRUE(resultText(added).starts_with("Reminder set for ")) << resultText(added);
    const ReminderList saved =
        ReminderList::decode(test::readFile(paths::productFolder() / "reminders.json"));
    ASSERT_EQ(saved.reminders.size(), 1u);
    EXPECT_EQ(saved.reminders[0].text, "call Yuki");
    EXPECT_FALSE(saved.reminders[0].done);
    EXPECT_EQ(
        Json::parse(askApp(
            R"({"tool":"add_reminder","reminder":{"id":"A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B","text":"x","done":false}})")),
        (Json{{"error", "That reminder didn't make sense to Kivro."}}));

    EXPECT_EQ(resultText(mcp.call(4, "mark_todo_done", {{"id", oldID}})),
              "Marked done: Send the signed invoice to Odile");
    EXPECT_EQ(Json::parse(askApp(Json{{"tool", "mark_todo_done"}, {"id", oldID}}.dump())),
              (Json{{"title", "Send the signed invoice to Odile"}, {"note", "It was already done."}}));
    EXPECT_EQ(Json::parse(askApp(Json{{"tool", "mark_todo_done"}, {"id", doneID}}.dump()))["note"],
              "It was already done.");
    const Json unknown = mcp.call(5, "mark_todo_done", {{"id", 999999}});
    EXPECT_EQ(resultText(unknown), "There's no to-do #999999. list_todos shows the ids.");
    EXPECT_TRUE(unknown["isError"]);
    {
        MemoryStore store(paths::productFolder() / "memory.sqlite", true);
        const auto todo = store.knowledge().todo(oldID);
        ASSERT_TRUE(todo);
        EXPECT_EQ(todo->status, MemoryTodo::Status::done);
        EXPECT_EQ(todo->resolvedBy, "user");
    }

    // Lines that are not requests still get exactly one answer each.
    for (const std::string& line : {std::string("not json"), std::string("[1]"), std::string(R"({"tool":3})"),
                                    R"({"tool":"get_clipboard","x":")" + std::string(4 << 20, 'x')}) {
        EXPECT_EQ(askApp(line), R"({"error":"Kivro didn't understand that request."})") << line.substr(0, 40);
    }
    EXPECT_EQ(askApp(R"({"tool":"GET_CLIPBOARD"})"), R"({"error":"Kivro doesn't know GET_CLIPBOARD."})");
    EXPECT_TRUE(kivro.stop());
}

TEST(ClipboardRig, WithHistoryOffTheToolSaysSo) {
    seedHistory({{ClipItem::Kind::text, "stored anyway"}});
    test::writeFile(paths::configFolder() / "settings.json", R"({"clipboardEnabled": false})");
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    EXPECT_EQ(askApp(R"({"tool":"get_clipboard"})"), R"({"off":true})");
    McpChild mcp;
    const Json off = mcp.call(1, "get_clipboard", Json::object());
    EXPECT_EQ(resultText(off), "Clipboard history is turned off in Kivro.");
    EXPECT_FALSE(off["isError"]);
    xclipCopy("not while off");
    letThePollRun();
    const ClipboardHistory history =
        ClipboardHistory::decode(test::readFile(clipboardFolder() / "history.json"));
    ASSERT_EQ(history.items.size(), 1u);
    EXPECT_EQ(history.items[0].text, "stored anyway");
}

TEST(ClipboardRig, CopiesATenthOfASecondApartAreAllRecorded) {
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    const std::vector<std::string> copied = test::copyTenthsApart(20, xclipCopy);
    const std::vector<std::string> missing = test::missingFromHistory(copied);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of 20 missing, the first " << missing.front();
    EXPECT_TRUE(kivro.stop());
}

namespace {
// Another clipboard reader taking a large copy from its owner in pieces, slowly: it asks for the
// image, holds the first piece unread for `hold` seconds (the owner waits on it meanwhile), then
// reads the rest. The bytes it got.
xcb_window_t clipboardOwner(xcb_connection_t* c, xcb_atom_t clipboard) {
    auto* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const xcb_window_t owner = r ? r->owner : XCB_WINDOW_NONE;
    std::free(r);
    return owner;
}

QByteArray readSlowly(double hold, const std::function<void()>& copy, bool& busyOwnerAnswered) {
    busyOwnerAnswered = false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto atom = [c](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return value;
    };
    // Asked the moment the copy owns the clipboard, as a clipboard manager beside Kivro does.
    const xcb_window_t before = clipboardOwner(c, atom("CLIPBOARD"));
    copy();
    if (!QTest::qWaitFor([&] { return clipboardOwner(c, atom("CLIPBOARD")) != before; }, 10000))
        return {};
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t property = atom("SLOW_READER"), pieces = atom("INCR");
    xcb_convert_selection(c, window, atom("CLIPBOARD"), atom("image/png"), property, XCB_CURRENT_TIME);
    xcb_flush(c);
    QByteArray bytes;
    const auto take = [&](xcb_atom_t& type) {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 26), nullptr);
        QByteArray part;
        type = XCB_ATOM_NONE;
        if (r) {
            type = r->type;
            part = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                              xcb_get_property_value_length(r));
        }
        std::free(r);
        xcb_flush(c);
        return part;
    };
    bool incremental = false;
    // The owner serves one reader at a time and drops the questions of others meanwhile: when Kivro
    // asked first, this reader hears nothing and gives up after a while of silence.
    const auto nextEvent = [c]() -> xcb_generic_event_t* {
        for (int waits = 0; waits < 300; ++waits) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(c))
                return event;
            if (xcb_connection_has_error(c))
                return nullptr;
            pollfd readable{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&readable, 1, 50);
        }
        return nullptr;
    };
    while (xcb_generic_event_t* event = nextEvent()) {
        const int kind = event->response_type & 0x7f;
        const bool ours = kind == XCB_SELECTION_NOTIFY &&
                          reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor == window;
        std::free(event);
        if (ours) {
            // The owner now waits for this reader to take the pieces.
            // Meanwhile the owner answers no one else: a question of another window goes unanswered.
            const xcb_window_t other = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_convert_selection(c, other, atom("CLIPBOARD"), atom("TARGETS"), property, XCB_CURRENT_TIME);
            xcb_flush(c);
            std::this_thread::sleep_for(std::chrono::duration<double>(hold));
            while (xcb_generic_event_t* queued = xcb_poll_for_event(c)) {
                busyOwnerAnswered =
                    busyOwnerAnswered || (queued->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                std::free(queued);
            }
            xcb_atom_t type;
            const QByteArray first = take(type);
            incremental = type == pieces;
            if (!incremental) {
                bytes = first;
                break;
            }
        } else if (kind == XCB_PROPERTY_NOTIFY && incremental) {
            xcb_atom_t type;
            const QByteArray piece = take(type);
            if (type == XCB_ATOM_NONE)
                continue;
            if (piece.isEmpty())
                break;
            bytes += piece;
        }
    }
    xcb_disconnect(c);
    return bytes;
}
} // namespace

TEST(ClipboardRig, AnImageCopyIsKeptWhileAnotherReaderHoldsItsOwnerBusy) {
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // A photo of a few megabytes: xclip hands it over in pieces, to one reader at a time.
    QImage photo(1100, 900, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
    const fs::path file = test::makeTempDir("busy") / "photo.png";
    ASSERT_TRUE(photo.save(QString::fromStdString(file.string()), "png"));

    bool answered = false;
    QByteArray read;
    // Copied again while Kivro, not the other reader, was first to ask: the owner then never answered
    // the other reader, and the case was not the one meant.
    for (int attempt = 0; attempt < 4 && read.isEmpty(); ++attempt) {
        read = readSlowly(
            2.5,
            [&] {
                run("xclip", {"-selection", "clipboard", "-t", "image/png", "-i",
                              QString::fromStdString(file.string())});
            },
            answered);
    }
    EXPECT_GT(read.size(), 1 << 20) << "the other reader got the photo";
    EXPECT_FALSE(answered) << "while it handed the photo over, the owner answered no one else";
    EXPECT_TRUE(QTest::qWaitFor([] { return newestText() == "image:"; }, 30000))
        << newestText() << "\n"
        << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stop());
}
