// The clipboard history against the least the same work could cost, timed side by side in each
// iteration so a shared machine's load falls on both alike:
// - the GUI thread's part of saving a 200 × 50,000-character history against encoding and writing
//   it in place (goal: at most 0.1 times);
// - `filtered` over that history against a plain byte search for the same query (at most 3 times);
// - the GUI thread's longest stall (the longest single event it handles) over another program's
//   text copy with 50 large photos in the history, against the same copy with an empty one, the
//   clipboard tab open and closed: the median over many copies, as one copy's figure on a shared
//   machine is mostly its load (goal: at most 1.5 times each; each side's worst is shown beside);
// - the GUI thread's longest stall over an image copy (an 1800 × 1800 photo of about 5 MB, from
//   the moment it is copied until it is listed with its thumbnail in the open tab) against a text
//   copy's, the median over many copies (goal: at most 1.5 times): once in this process, and once
//   made by another program on the test rig's X display, so the bytes cross the display as in the
//   app (in a process of its own there);
// - the processor time the whole process spends on another program's copies on the test rig's X
//   display, until each is listed: the same 30 MB photo copied again against a line of text (goal:
//   at most 2 times), and the photo copied new (goal: at most 1.5 s);
// - the bytes written for each text copy with 10,000 items in the history against 200 (goal: at
//   most 2 times), over enough copies that the journal is merged into the file at 200;
// - opening the tab over a history of 10,000 items, half of them images, each in a fresh process:
//   the GUI thread's processor time (goal: at most 0.5 s) and the memory the opening takes
//   against the same over 200 items (goal: at most 1.5 times).
#include "MemoryBenchSupport.h"
#include "tests/support/ClipOffer.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Clipboard/ClipboardPanel.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Files.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace kivro;
using namespace kivro::bench;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

fs::path benchFolder() {
    static const fs::path folder = bench::benchFolder("clip");
    return folder;
}

// 200 items of 50,000 characters of everyday words.
const ClipboardHistory& bigHistory() {
    static const ClipboardHistory history = [] {
        const char* words[] = {"the",      "meeting", "notes",  "budget", "quarter",  "release", "draft",
                               "review",   "link",    "design", "tokens", "shared",   "folder",  "please",
                               "tomorrow", "agenda",  "ticket", "deploy", "customer", "summary"};
        std::mt19937 random(7);
        ClipboardHistory h;
        for (int i = 0; i < 200; ++i) {
            std::string text;
            while (text.size() < 50'000) {
                text += words[random() % std::size(words)];
                text += random() % 9 == 0 ? ".\n" : " ";
            }
            text.resize(50'000);
            ClipItem item;
            item.id = clipids::make();
            item.text = std::move(text);
            item.date = dates::now();
            h.items.push_back(std::move(item));
        }
        return h;
    }();
    return history;
}

void saveOnTheGuiThread(benchmark::State& state) {
    const ClipboardHistory& history = bigHistory();
    ClipboardStore store(benchFolder() / "save");
    store.load();
    const fs::path inPlace = benchFolder() / "in-place.json";
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = Steady::now();
        store.save(history);
        ours += seconds(Steady::now() - start);
        start = Steady::now();
        files::atomicWrite(inPlace, history.encode(), 0600);
        reference += seconds(Steady::now() - start);
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    Goals::shared().record("save: GUI thread / encode and write in place", ours / reference, 0.1, "x");
}

void filteredSearch(benchmark::State& state) {
    const ClipboardHistory& history = bigHistory();
    // A word in every item, one in none (every byte scanned), and a phrase across words.
    const std::string queries[] = {"Budget", "invoice", "agenda ticket"};
    double ours = 0, reference = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& query : queries) {
            auto start = Steady::now();
            found += history.filtered(query).size();
            ours += seconds(Steady::now() - start);
            start = Steady::now();
            for (const ClipItem& item : history.items)
                found += item.text.find(query) != std::string::npos;
            reference += seconds(Steady::now() - start);
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    Goals::shared().record("filtered / plain byte search", ours / reference, 3, "x");
}

QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

// A photo-sized PNG of noise, which neither compresses nor decodes quickly.
std::string largePhoto() {
    QImage image(2400, 1800, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random() & 0xffffffu);
    }
    return pngOf(image).toStdString();
}

// A clipboard folder whose history holds `photos` image items, each with its own file.
fs::path clipboardFolder(const std::string& name, int photos) {
    const fs::path folder = benchFolder() / name;
    files::createDirectories(folder, 0700);
    static const std::string photo = largePhoto();
    ClipboardHistory history;
    for (int i = 0; i < photos; ++i) {
        ClipItem item;
        item.id = clipids::make();
        item.kind = ClipItem::Kind::image;
        item.text = clipids::make() + ".png";
        item.digest = std::string(60, '0') + std::to_string(1000 + i);
        item.date = dates::now();
        files::atomicWrite(folder / item.text, photo, 0600);
        history.items.push_back(std::move(item));
    }
    files::atomicWrite(folder / std::string(ClipboardStore::kHistoryFile), history.encode(), 0600);
    return folder;
}

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The application, timing every event it hands out while on: the longest since `start` is the
// longest stretch the GUI thread was held by one piece of work, as a user waiting on it feels it;
// beside it, the most processor time the thread spent on one, which other programs' load leaves
// alone.
class StallMeter final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!m_on)
            return QApplication::notify(receiver, event);
        // What an event sends on is part of its stretch.
        const bool outermost = m_depth++ == 0;
        const auto start = Steady::now();
        const double startWork = threadSeconds();
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        if (outermost) {
            m_longest = std::max(m_longest, seconds(Steady::now() - start));
            m_longestWork = std::max(m_longestWork, threadSeconds() - startWork);
        }
        return done;
    }
    void start() {
        m_longest = 0;
        m_longestWork = 0;
        m_on = true;
    }
    // The longest since `start`.
    double stop() {
        m_on = false;
        return m_longest;
    }
    // The most processor time one event took between `start` and `stop`.
    double longestWork() const { return m_longestWork; }

private:
    bool m_on = false;
    int m_depth = 0;
    double m_longest = 0;
    double m_longestWork = 0;
};

StallMeter& meter() {
    return *static_cast<StallMeter*>(QCoreApplication::instance());
}

// One model and its tab over the app's clipboard service, following its copies as in the app.
struct Tab {
    Tab(Settings& settings, const fs::path& folder, bool open)
        : model(settings, hud, Platform::systemClipboard(), folder), panel(state, model, actions) {
        model.start();
        panel.resize(480, 260);
        if (open) {
            panel.show();
            model.waitForThumbnails();
        }
        QCoreApplication::processEvents();
    }
    HUDModel hud;
    AppActions actions;
    ClipboardModel model;
    NotchState state;
    ClipboardPanel panel;
};

// Handles events until `done` holds, at most `seconds`; between events the thread sleeps, so the
// wait costs no processor time of its own.
bool processEventsUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Steady::now() + std::chrono::duration<double>(seconds);
    QTimer look;
    look.start(20);
    while (!done()) {
        if (Steady::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool newestIs(Tab& tab, const std::string& text) {
    const auto& items = tab.model.history().items;
    return !items.empty() && items.front().text == text;
}

// The longest stall of another program's text copy: the copy that the clipboard announces and every
// event that follows from it, until it is listed. The copy then leaves again, untimed, and is saved.
double copyStall(Tab& tab, int n) {
    auto* offer = new QMimeData;
    const QString text = QStringLiteral("copied text %1").arg(n);
    offer->setText(text);
    meter().start();
    QGuiApplication::clipboard()->setMimeData(offer);
    processEventsUntil([&] { return newestIs(tab, text.toStdString()); }, 30);
    QCoreApplication::processEvents();
    const double stall = meter().stop();
    tab.model.remove(tab.model.history().items.front());
    QCoreApplication::processEvents();
    tab.model.finishSaving();
    return stall;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void textCopyBesideLargePhotos(benchmark::State& state) {
    const bool open = state.range(0) != 0;
    Settings settings(benchFolder() / "settings.json");
    Tab photos(settings, clipboardFolder(open ? "photos-open" : "photos-closed", 50), open);
    Tab empty(settings, clipboardFolder(open ? "empty-open" : "empty-closed", 0), open);
    std::vector<double> ours, reference;
    int n = 0;
    for (auto _ : state) {
        ours.push_back(copyStall(photos, ++n));
        reference.push_back(copyStall(empty, ++n));
    }
    state.counters["ours"] = median(ours);
    state.counters["reference"] = median(reference);
    state.counters["longest ours"] = *std::max_element(ours.begin(), ours.end());
    state.counters["longest reference"] = *std::max_element(reference.begin(), reference.end());
    Goals::shared().record(open ? "copy stall: 50 photos / none, tab open"
                                : "copy stall: 50 photos / none, tab closed",
                           median(ours) / median(reference), 1.5, "x");
}

// A photo-like PNG of 1800 × 1800: soft light with grain, about 5 MB.
QByteArray photoOfFiveMegabytes() {
    QImage image(1800, 1800, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = static_cast<int>(random() % 40);
            const int r = std::min(255, x / 8 + grain), g = std::min(255, y / 8 + grain),
                      b = (x + y) / 16 + grain;
            line[x] = qRgb(r, g, std::min(255, b));
        }
    }
    return pngOf(image);
}

// The longest stall of another program's image copy: from the copy until the image is listed and
// its thumbnail drawn, whatever ran on the GUI thread meanwhile. The copy then leaves again, untimed.
double imageCopyStall(Tab& tab, const QByteArray& png, double& recorded) {
    auto* offer = new QMimeData;
    offer->setData(QStringLiteral("image/png"), png);
    const auto start = Steady::now();
    meter().start();
    QGuiApplication::clipboard()->setMimeData(offer);
    // Waiting for the reader is not a stall: only the events handled meanwhile count.
    while (tab.model.history().items.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tab.model.waitForThumbnails();
    QCoreApplication::processEvents();
    const double stall = meter().stop();
    recorded += seconds(Steady::now() - start);
    tab.model.remove(tab.model.history().items.front());
    QCoreApplication::processEvents();
    tab.model.finishSaving();
    return stall;
}

// A photo's copy keeps two workers busy for a second or so: on a shared machine the wall clock of
// that stretch is mostly other programs' load, so the goal counts the GUI thread's own processor
// time in its longest event; the wall clock's figures are shown beside.
void imageCopyAgainstTextCopy(benchmark::State& state) {
    Settings settings(benchFolder() / "settings.json");
    Tab tab(settings, clipboardFolder("image-copy", 0), true);
    const QByteArray png = photoOfFiveMegabytes();
    std::vector<double> ours, reference, oursWall, referenceWall;
    double recorded = 0;
    int n = 0;
    for (auto _ : state) {
        oursWall.push_back(imageCopyStall(tab, png, recorded));
        ours.push_back(meter().longestWork());
        referenceWall.push_back(copyStall(tab, ++n));
        reference.push_back(meter().longestWork());
    }
    state.counters["ours"] = median(ours);
    state.counters["reference"] = median(reference);
    state.counters["wall ours"] = median(oursWall);
    state.counters["wall reference"] = median(referenceWall);
    state.counters["PNG MB"] = png.size() / 1e6;
    state.counters["listed after s"] = recorded / static_cast<double>(ours.size());
    Goals::shared().record("copy stall: 5 MB photo / text, tab open", median(ours) / median(reference), 1.5,
                           "x");
}

double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Another program's copy of `offer` on the display, until it is listed first with its thumbnail:
// the longest stall's processor time and wall clock, and the whole process's processor time.
// Negative when the copy never arrived. The copy is then removed unless `keep`.
struct CopyCost {
    double work = -1, wall = -1, process = -1;
};
CopyCost otherProgramsCopyCost(Tab& tab, const QString& offer, bool keep = false) {
    const std::size_t before = tab.model.history().items.size();
    const std::string newest = before ? tab.model.history().items.front().id : std::string();
    const double startProcess = processSeconds();
    meter().start();
    test::ClipOffer copy({offer});
    // Listed: a new item, or a known one moved to the top.
    const bool listed = copy.ready() && processEventsUntil(
                                            [&] {
                                                const auto& items = tab.model.history().items;
                                                return !items.empty() &&
                                                       (items.size() != before || items.front().id != newest);
                                            },
                                            60);
    tab.model.waitForThumbnails();
    QCoreApplication::processEvents();
    CopyCost cost;
    cost.wall = meter().stop();
    cost.work = meter().longestWork();
    cost.process = processSeconds() - startProcess;
    if (!listed)
        return {};
    if (!keep)
        tab.model.remove(tab.model.history().items.front());
    QCoreApplication::processEvents();
    tab.model.finishSaving();
    return cost;
}

// In a process of its own on the test rig's X display: another program's copies of a photo and of
// a line of text in turn, `copies` of each. Prints the medians of their longest stalls.
int otherProgramsCopies(int copies) {
    const fs::path photo = benchFolder() / "photo.png";
    std::ofstream(photo, std::ios::binary) << photoOfFiveMegabytes().toStdString();
    Settings settings(benchFolder() / "settings.json");
    Tab tab(settings, clipboardFolder("x11", 0), true);
    std::vector<double> imageWork, textWork, imageWall, textWall;
    for (int i = 0; i < copies; ++i) {
        const CopyCost image = otherProgramsCopyCost(tab, QStringLiteral("image/png=@") +
                                                              QString::fromStdString(photo.string()));
        const CopyCost text = otherProgramsCopyCost(tab, QStringLiteral("text/plain=copied text %1").arg(i));
        if (image.work < 0 || text.work < 0)
            return 1;
        imageWork.push_back(image.work);
        imageWall.push_back(image.wall);
        textWork.push_back(text.work);
        textWall.push_back(text.wall);
    }
    std::printf("x11-copies %.6f %.6f %.6f %.6f\n", median(imageWork), median(textWork), median(imageWall),
                median(textWall));
    return 0;
}

// A photo-like PNG of noise of about 30 MB (3400 × 3000), made once.
const fs::path& thirtyMegabytePhoto() {
    static const fs::path path = [] {
        QImage image(3400, 3000, QImage::Format_RGB32);
        std::mt19937 random(30);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = 0xff000000u | (random() & 0xffffffu);
        }
        const fs::path file = benchFolder() / "photo-30mb.png";
        QImageWriter writer(QString::fromStdString(file.string()), "png");
        writer.setCompression(1);
        writer.write(image);
        return file;
    }();
    return path;
}

// In a process of its own on the test rig's X display: the whole process's processor time for
// another program's copies, `copies` of each: a line of text, the 30 MB photo new (removed again
// after), and the same photo copied again while it is in the history. Prints the medians.
int imageCopiesProcessTime(int copies) {
    const QString photo =
        QStringLiteral("image/png=@") + QString::fromStdString(thirtyMegabytePhoto().string());
    Settings settings(benchFolder() / "settings.json");
    Tab tab(settings, clipboardFolder("x11-cpu", 0), true);
    std::vector<double> text, fresh, again;
    for (int i = 0; i < copies; ++i) {
        const CopyCost t = otherProgramsCopyCost(tab, QStringLiteral("text/plain=copied text %1").arg(i));
        const CopyCost f = otherProgramsCopyCost(tab, photo, true);
        const CopyCost between =
            otherProgramsCopyCost(tab, QStringLiteral("text/plain=between %1").arg(i), true);
        const CopyCost a = otherProgramsCopyCost(tab, photo, true);
        if (t.process < 0 || f.process < 0 || between.process < 0 || a.process < 0)
            return 1;
        text.push_back(t.process);
        fresh.push_back(f.process);
        again.push_back(a.process);
        // The photo leaves, so the next round's copy of it is new again.
        tab.model.clearUnpinned();
        tab.model.finishSaving();
    }
    const QFileInfo info(QString::fromStdString(thirtyMegabytePhoto().string()));
    std::printf("x11-cpu %.6f %.6f %.6f %.1f\n", median(text), median(fresh), median(again),
                info.size() / 1e6);
    return 0;
}

// Runs this program with `mode` inside the test rig's X session; its output's numbers after `tag`.
std::vector<double> onTheRig(const QString& mode, int copies, const std::string& tag, int count) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(KIVRO_SOURCE_DIR "/tools/test-session.sh"),
                {QCoreApplication::applicationFilePath(), mode, QString::number(copies)});
    child.waitForFinished(900'000);
    std::istringstream out(child.readAllStandardOutput().toStdString());
    std::string said;
    std::vector<double> figures;
    while (out >> said) {
        if (said != tag)
            continue;
        for (int i = 0; i < count; ++i) {
            double figure = -1;
            out >> figure;
            figures.push_back(figure);
        }
        return figures;
    }
    return {};
}

void otherProgramsImageCopyAgainstTextCopy(benchmark::State& state) {
    std::vector<double> figures;
    for (auto _ : state) {
        figures = onTheRig(QStringLiteral("--other-programs-copies"), 15, "x11-copies", 4);
        if (figures.size() != 4) {
            state.SkipWithError("the copies on the test rig's display did not run");
            return;
        }
    }
    state.counters["ours"] = figures[0];
    state.counters["reference"] = figures[1];
    state.counters["wall ours"] = figures[2];
    state.counters["wall reference"] = figures[3];
    Goals::shared().record("copy stall on X11: 5 MB photo / text", figures[0] / figures[1], 1.5, "x");
}

void imageCopiesProcessorTime(benchmark::State& state) {
    std::vector<double> figures;
    for (auto _ : state) {
        figures = onTheRig(QStringLiteral("--image-copies"), 3, "x11-cpu", 4);
        if (figures.size() != 4) {
            state.SkipWithError("the copies on the test rig's display did not run");
            return;
        }
    }
    state.counters["text s"] = figures[0];
    state.counters["new photo s"] = figures[1];
    state.counters["photo again s"] = figures[2];
    state.counters["photo MB"] = figures[3];
    Goals::shared().record("CPU: same 30 MB photo again / text copy", figures[2] / figures[0], 2, "x");
    Goals::shared().record("CPU: new 30 MB photo copy", figures[1], 1.5, "s");
}

// The bytes this process has handed to write calls so far.
double bytesWritten() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("wchar:"))
            return std::stod(line.substr(6));
    return 0;
}

// The bytes written per text copy, over `copies` copies, with `items` items in the history.
double bytesPerTextCopy(int items, int copies) {
    const fs::path folder = benchFolder() / ("journal-" + std::to_string(items));
    files::createDirectories(folder, 0700);
    TextMaker text(5);
    ClipboardHistory history;
    history.limit = ClipboardHistory::maxLimit;
    for (int i = 0; i < items; ++i) {
        ClipItem item;
        item.id = clipids::make();
        item.date = dates::now() - std::chrono::minutes(i);
        item.text = text.sentence(4, 60);
        history.items.push_back(std::move(item));
    }
    std::ofstream(folder / std::string(ClipboardStore::kHistoryFile), std::ios::binary) << history.encode();
    Settings settings(benchFolder() / "settings.json");
    Tab tab(settings, folder, false);
    const double before = bytesWritten();
    for (int i = 0; i < copies; ++i) {
        auto* offer = new QMimeData;
        const QString copied = QStringLiteral("a copied line of text, number %1 of the run").arg(i);
        offer->setText(copied);
        QGuiApplication::clipboard()->setMimeData(offer);
        tab.model.finishCapturing();
    }
    tab.model.finishSaving();
    const double written = bytesWritten() - before;
    fs::remove_all(folder);
    return written / copies;
}

void bytesWrittenPerTextCopy(benchmark::State& state) {
    double small = 0, large = 0;
    for (auto _ : state) {
        small = bytesPerTextCopy(200, 3000);
        large = bytesPerTextCopy(static_cast<int>(ClipboardHistory::maxLimit), 3000);
    }
    state.counters["200 items B"] = small;
    state.counters["10,000 items B"] = large;
    Goals::shared().record("bytes per text copy: 10,000 items / 200", large / small, 2, "x");
}

// A clipboard folder of `items` items, every other one an image with its own small file.
fs::path longHistoryFolder(int items) {
    const fs::path folder = benchFolder() / ("long-" + std::to_string(items));
    files::createDirectories(folder, 0700);
    QImage picture(96, 64, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    const std::string png = pngOf(picture).toStdString();
    TextMaker text(3);
    ClipboardHistory history;
    history.limit = ClipboardHistory::maxLimit;
    for (int i = 0; i < items; ++i) {
        ClipItem item;
        item.id = clipids::make();
        item.date = dates::now() - std::chrono::minutes(i);
        if (i % 2) {
            item.kind = ClipItem::Kind::image;
            item.text = clipids::make() + ".png";
            item.digest = std::to_string(i);
            std::ofstream(folder / item.text, std::ios::binary) << png;
        } else {
            item.text = text.sentence(4, 60);
        }
        history.items.push_back(std::move(item));
    }
    std::ofstream(folder / std::string(ClipboardStore::kHistoryFile), std::ios::binary) << history.encode();
    return folder;
}

// Resident memory now and at its peak since the last reset, in bytes.
std::pair<double, double> residentAndPeak() {
    std::ifstream status("/proc/self/status");
    double rss = 0, hwm = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            rss = std::stod(line.substr(6)) * 1024;
        else if (line.starts_with("VmHWM:"))
            hwm = std::stod(line.substr(6)) * 1024;
    }
    return {rss, hwm};
}

// In a process of its own: opens the tab over the history in `folder`, as the notch does, until it
// is drawn with the thumbnails on screen. Prints the GUI thread's processor time and the peak
// memory the opening added.
int openTab(const fs::path& folder) {
    Settings settings(benchFolder() / "settings.json");
    HUDModel hud;
    AppActions actions;
    NotchState notch;
    ClipboardModel model(settings, hud, Platform::systemClipboard(), folder);
    QCoreApplication::processEvents();
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts at what is resident now
    const double before = residentAndPeak().first;
    const double start = threadSeconds();
    ClipboardPanel panel(notch, model, actions);
    panel.resize(480, 260);
    panel.show();
    QCoreApplication::processEvents();
    model.waitForThumbnails();
    QCoreApplication::processEvents();
    panel.repaint();
    const double cpu = threadSeconds() - start;
    const double peak = residentAndPeak().second;
    std::printf("open-tab %.6f %.0f\n", cpu, peak - before);
    return 0;
}

// The opening's processor time and memory for a history of `items`, each the median of `runs`
// fresh processes.
std::pair<double, double> openingCost(int items, int runs) {
    const fs::path folder = longHistoryFolder(items);
    std::vector<double> cpu, memory;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--open-tab"), QString::fromStdString(folder.string())});
        child.waitForFinished(600'000);
        std::istringstream out(child.readAllStandardOutput().toStdString());
        std::string tag;
        double seconds = 0, bytes = 0;
        out >> tag >> seconds >> bytes;
        if (tag != "open-tab")
            return {-1, -1};
        cpu.push_back(seconds);
        memory.push_back(bytes);
    }
    fs::remove_all(folder);
    return {median(cpu), median(memory)};
}

void openingALongHistory(benchmark::State& state) {
    std::pair<double, double> small, large;
    for (auto _ : state) {
        small = openingCost(200, 3);
        large = openingCost(static_cast<int>(ClipboardHistory::maxLimit), 3);
    }
    state.counters["200 items s"] = small.first;
    state.counters["10,000 items s"] = large.first;
    state.counters["200 items MB"] = small.second / 1e6;
    state.counters["10,000 items MB"] = large.second / 1e6;
    Goals::shared().record("open tab, 10,000 items: GUI thread", large.first, 0.5, "s");
    Goals::shared().record("open tab memory: 10,000 items / 200", large.second / small.second, 1.5, "x");
}

} // namespace

BENCHMARK(saveOnTheGuiThread)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(filteredSearch)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(textCopyBesideLargePhotos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(imageCopyAgainstTextCopy)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(otherProgramsImageCopyAgainstTextCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(imageCopiesProcessorTime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bytesWrittenPerTextCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(openingALongHistory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    StallMeter app(argc, argv);
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "--open-tab" || mode == "--other-programs-copies" || mode == "--image-copies") {
        const int status = mode == "--open-tab"                ? openTab(argv[2])
                           : mode == "--other-programs-copies" ? otherProgramsCopies(std::atoi(argv[2]))
                                                               : imageCopiesProcessTime(std::atoi(argv[2]));
        std::error_code ec;
        fs::remove_all(benchFolder(), ec);
        return status;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool ok = Goals::shared().report(std::cout);
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return ok ? 0 : 1;
}
