// Another app's window as the capture engine reads it: the first line is the title, the second the
// page address, every further line a text element (a leading '>' marks a bubble on the right, so
// chat parsing sees both sides). The first byte picks the kind of app, whether the planted token
// is glued to the text before it, and whether a character that shows nothing (a zero-width space,
// a joiner, a direction mark) goes right after it or inside it. Capture never crashes, the token
// never reaches the store (as a reader sees the text, without such characters), and every
// sentence vector is empty or of unit length.
#include "FuzzCheck.h"

#include "KivroCore/Memory/Capture/CaptureEngine.h"
#include "KivroCore/Memory/Recall/SentenceEmbedder.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Text/Unicode.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace kivro;

constexpr std::array<const char*, 4> apps{"org.gnome.TextEditor", "org.mozilla.firefox",
                                          "org.whispersystems.signal-desktop", "com.apple.mail"};
constexpr std::string_view token = "ghp_Fz8Lw2Xk9Rt5Vb1Nc8Md3Fg6Hj4Pa0Sy2Ue9";
constexpr std::array<std::string_view, 4> invisibles{"\u200B", "\u2060", "\u00AD", "\u200F"};

bool holdsToken(std::string_view stored) {
    return text::withoutInvisibles(stored).find(token) != std::string::npos;
}

std::shared_ptr<MemoryStore> store() {
    static std::shared_ptr<MemoryStore> s = [] {
        log::setSink([](log::Level, std::string_view, std::string_view) {});
        const char* tmp = std::getenv("TMPDIR");
        auto dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                   ("kivro-fuzz-capture-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        return std::make_shared<MemoryStore>(dir / "memory.sqlite", false);
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string target = apps[data[0] % apps.size()];
    std::string text(fuzz::text(data + 1, size - 1));
    // Now and then the token is run together with the text before it, as a layout or copy leaves it.
    const bool glued = (data[0] / apps.size()) % 2 == 1;
    std::string planted(token);
    if (const unsigned choice = (data[0] / (2 * apps.size())) % 3; choice > 0)
        planted.insert(choice == 1 ? planted.size() : 6, invisibles[(data[0] / 24) % invisibles.size()]);
    const auto at = text.size() / 2;
    text.insert(at, (glued ? "" : " ") + planted + " ");

    WindowSnapshot window;
    std::size_t start = 0;
    for (int line = 0; start <= text.size(); ++line) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (line == 0)
            window.title = piece;
        else if (line == 1)
            window.url = piece;
        else if (!piece.empty() && piece[0] == '>')
            window.nodes.push_back({"AXStaticText", std::nullopt, piece.substr(1), 2, 0.6, 0.3});
        else
            window.nodes.push_back({"AXStaticText", std::nullopt, piece, 2, 0.35, 0.3});
    }

    static double clock = 1'800'000'000;
    clock += 10;
    CaptureEngine::Environment env;
    env.readWindow = [&](std::int32_t, const AccessibilityWalkRules::Options&) {
        return std::optional<WindowSnapshot>(window);
    };
    env.now = [] { return dates::fromUnixSeconds(clock); };
    CaptureEngine engine(store(), env);
    engine.captureNow({1, target, "App"});

    for (const auto& hit : store()->recall().chunks(dates::fromUnixSeconds(clock - 1),
                                                    dates::fromUnixSeconds(clock + 1), 1000)) {
        FUZZ_CHECK(!holdsToken(hit.snippet));
        FUZZ_CHECK(!holdsToken(hit.window));
        FUZZ_CHECK(!hit.chat || !holdsToken(*hit.chat));
        FUZZ_CHECK(!hit.sender || !holdsToken(*hit.sender));
    }
    auto urls =
        store()->prepare("SELECT url FROM segments WHERE started >= ? AND url IS NOT NULL", {clock - 1});
    while (urls.step())
        FUZZ_CHECK(!holdsToken(urls.text(0)));

    if (auto v = SentenceEmbedder::standard().vector(text)) {
        FUZZ_CHECK(v->size() == HashedSentenceEmbedder::kDimensions);
        double norm = 0;
        for (float x : *v)
            norm += double(x) * x;
        FUZZ_CHECK(std::fabs(norm - 1.0) < 1e-3);
    }
    return 0;
}
