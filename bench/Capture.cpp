// One capture of a 2,000-element window: the walk over an in-memory tree, parsing, masking the
// whole capture, de-duplication, blocks and the store, against inserting the same chunks alone
// (the least a capture must do). Counters: "ratio" (goal: 5 or less) and "maskingShare", the part
// of a capture spent masking.
#include "KivroCore/Memory/Capture/AccessibilityWalkRules.h"
#include "KivroCore/Memory/Capture/CaptureEngine.h"
#include "KivroCore/Memory/Capture/GenericParser.h"
#include "KivroCore/Memory/Capture/LineDedup.h"
#include "KivroCore/Memory/Capture/Redactor.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Log.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kivro;

namespace {

using Seconds = std::chrono::duration<double>;

// A window as a tree: sections of groups holding labels, 2,000 elements in all.
class TreeElement final : public AXElement {
public:
    TreeElement(std::string role, std::string text) : m_role(std::move(role)), m_text(std::move(text)) {}
    std::optional<Attributes> attributes(bool) const override {
        Attributes a;
        a.role = m_role;
        if (!m_text.empty())
            a.value = m_text;
        return a;
    }
    std::vector<std::unique_ptr<AXElement>> children() const override {
        std::vector<std::unique_ptr<AXElement>> out;
        out.reserve(m_children.size());
        for (const auto& child : m_children)
            out.push_back(std::make_unique<Ref>(child));
        return out;
    }
    std::optional<std::string> url() const override { return std::nullopt; }

    std::vector<std::shared_ptr<TreeElement>> m_children;

private:
    // A handle on a shared element, as a platform element is a handle on the app's object.
    struct Ref final : AXElement {
        explicit Ref(std::shared_ptr<TreeElement> e) : element(std::move(e)) {}
        std::optional<Attributes> attributes(bool g) const override { return element->attributes(g); }
        std::vector<std::unique_ptr<AXElement>> children() const override { return element->children(); }
        std::optional<std::string> url() const override { return element->url(); }
        std::shared_ptr<TreeElement> element;
    };

    std::string m_role, m_text;
};

const char* kSentences[] = {
    "Are we still on for the quarterly review at three? I moved it to room four.",
    "Sure, bring the numbers; revenue was up and churn went down this quarter.",
    "Meeting notes: agree on the launch checklist, the owners and the press date.",
    "Your verification code is 604318. It expires in 10 minutes.",
    "Order 112-4478812 shipped and should arrive on Thursday afternoon.",
    "the staging password: Tr0ub4dor&3x (rotate it after the demo)",
};

std::shared_ptr<TreeElement> window(int round) {
    auto root = std::make_shared<TreeElement>("AXWindow", "");
    int made = 1;
    int line = 0;
    while (made < 2000) {
        auto group = std::make_shared<TreeElement>("AXGroup", "");
        root->m_children.push_back(group);
        ++made;
        for (int i = 0; i < 9 && made < 2000; ++i, ++made, ++line)
            group->m_children.push_back(std::make_shared<TreeElement>(
                "AXStaticText", std::string(kSentences[line % std::size(kSentences)]) + " (" +
                                    std::to_string(round) + "." + std::to_string(line) + ")"));
    }
    return root;
}

std::filesystem::path freshFolder(const char* name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("kivro-bench-capture-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void CaptureOneWindow(benchmark::State& state) {
    log::setSink([](log::Level, std::string_view, std::string_view) {});
    auto store = std::make_shared<MemoryStore>(freshFolder("capture") / "memory.sqlite", false);
    MemoryStore reference(freshFolder("reference") / "memory.sqlite", false);
    double clock = 1'800'000'000;
    std::shared_ptr<TreeElement> current;
    CaptureEngine::Environment env;
    env.readWindow = [&](std::int32_t, const AccessibilityWalkRules::Options& options) {
        auto options2 = options;
        options2.budget = Seconds(10); // the measure is the work, not the deadline
        auto snapshot = AccessibilityWalkRules::snapshot(*current, options2);
        snapshot.title = "Window " + std::to_string(clock);
        return std::optional<WindowSnapshot>(snapshot);
    };
    env.now = [&] { return dates::fromUnixSeconds(clock); };
    CaptureEngine engine(store, env);

    double ours = 0, insertOnly = 0, masking = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        current = window(++round);
        clock += 10;
        // The same chunks, made outside the timing, for the reference insert.
        AccessibilityWalkRules::Options walk;
        walk.budget = Seconds(10);
        const auto lines = GenericParser::lines(AccessibilityWalkRules::snapshot(*current, walk).nodes);
        LineDedup dedup(CaptureEngine::kLineMemory);
        std::vector<StoreCapture::NewChunk> chunks;
        for (auto& block : CaptureEngine::blocks(
                 dedup.fresh(GenericParser::shown(Redactor::redactLines(lines))), CaptureEngine::kBlockChars))
            chunks.push_back({dates::fromUnixSeconds(clock), "text", std::nullopt, false, std::move(block)});
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.captureNow({1, "org.gnome.TextEditor", "Editor"}));
        ours += Seconds(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        const auto segment =
            reference.capture().beginSegment("org.gnome.TextEditor", "Editor", "Window", std::nullopt,
                                             std::nullopt, dates::fromUnixSeconds(clock));
        reference.capture().addChunks(segment, chunks);
        insertOnly += Seconds(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Redactor::redactLines(lines));
        masking += Seconds(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["ratio"] = ours / insertOnly;
    state.counters["maskingShare"] = masking / ours;
    std::filesystem::remove_all(freshFolder("capture").parent_path());
}

} // namespace

BENCHMARK(CaptureOneWindow)->Unit(benchmark::kMillisecond)->Iterations(20);
