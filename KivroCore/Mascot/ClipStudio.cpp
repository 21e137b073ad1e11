#include "KivroCore/Mascot/ClipStudio.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivro::ClipStudio {

namespace fs = std::filesystem;

namespace {

// Anything at the path takes the name, a dangling link included: writing there would follow it.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "", "." and ".." name a folder, not a file to number.
bool namesAFile(const fs::path& location) {
    fs::path name = location.filename();
    return !name.empty() && name != "." && name != "..";
}

// The candidates after the location itself: "stem 2.ext", "stem 3.ext", ...
class Numbered final {
public:
    explicit Numbered(const fs::path& location) : m_folder(location.parent_path()) {
        fs::path name = location.filename();
        fs::path extension = name.extension();
        // "name." has no extension worth keeping apart: the dot stays with the stem.
        if (extension == ".") {
            m_stem = name.string();
        } else {
            m_stem = name.stem().string();
            m_extension = extension.string();
        }
    }

    fs::path operator()(std::uint64_t n) const {
        return m_folder / (m_stem + " " + std::to_string(n) + m_extension);
    }

private:
    fs::path m_folder;
    std::string m_stem;
    std::string m_extension;
};

bool isReplaced(UChar32 c) {
    return c == '/' || u_charType(c) == U_CONTROL_CHAR || c == 0x2028 || c == 0x2029;
}

std::size_t utf8Length(UChar32 c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The longest prefix of `text` within `maxBytes` of UTF-8 that ends on a character boundary; on a
// code point boundary when not even the first character fits (a base with endless marks).
icu::UnicodeString prefixWithin(const icu::UnicodeString& text, std::size_t maxBytes) {
    std::vector<std::size_t> bytesBefore(static_cast<std::size_t>(text.length()) + 1, 0);
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        int32_t next = text.moveIndex32(i, 1);
        for (int32_t j = i + 1; j <= next; ++j)
            bytesBefore[static_cast<std::size_t>(j)] =
                bytesBefore[static_cast<std::size_t>(i)] + utf8Length(c);
        i = next;
    }
    if (bytesBefore.back() <= maxBytes)
        return text;
    int32_t end = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && it) {
        it->setText(text);
        for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next()) {
            if (bytesBefore[static_cast<std::size_t>(pos)] > maxBytes)
                break;
            end = pos;
        }
    }
    if (end == 0) {
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            int32_t next = text.moveIndex32(i, 1);
            if (bytesBefore[static_cast<std::size_t>(next)] > maxBytes)
                break;
            end = next;
        }
    }
    return icu::UnicodeString(text, 0, end);
}

struct SceneInfo {
    Scene scene;
    std::string_view raw;
    std::string_view title;
};

constexpr std::array<SceneInfo, 5> kScenes{{
    {Scene::snack, "snack", "Snack time"},
    {Scene::dance, "dance", "Dance party"},
    {Scene::pet, "pet", "Pet me"},
    {Scene::agent, "agent", "AI agent done"},
    {Scene::levelUp, "levelUp", "Level up"},
}};

const SceneInfo& info(Scene scene) {
    return kScenes[static_cast<std::size_t>(scene)];
}

Beat withMood(Mood mood) {
    Beat b;
    b.mood = mood;
    return b;
}

Beat snack(double t) {
    if (t < 0.5) {
        Beat b = withMood(Mood::curious);
        b.look = 1.0;
        return b;
    }
    if (t < 1.2) {
        Beat b = withMood(Mood::curious);
        b.open = true;
        b.look = 0.6;
        b.file = (t - 0.5) / 0.7;
        return b;
    }
    if (t < 2.8)
        return withMood(Mood::eating);
    if (t < 3.5)
        return withMood(Mood::happy);
    if (t < 4.3)
        return withMood(Mood::burping);
    return withMood(Mood::love);
}

Beat pet(double t) {
    if (t < 1.2) {
        Beat b = withMood(Mood::curious);
        b.look = -0.6;
        b.hand = t / 1.2;
        return b;
    }
    if (t < 4.5) {
        Beat b = withMood(Mood::love);
        b.hand = 1 + 0.1 * std::sin(12 * t);
        return b;
    }
    return withMood(Mood::happy);
}

Beat agent(double t) {
    Beat b;
    if (t < 1.6) {
        b.mood = Mood::thinking;
        b.chip = "Claude is thinking\u2026";
    } else if (t < 3.6) {
        b.mood = Mood::working;
        b.chip = "Claude is coding\u2026";
    } else {
        b.mood = Mood::celebrating;
        b.chip = "\u2713  Task done";
    }
    return b;
}

Beat levelUp(double t, std::int64_t level) {
    if (t < 1.0)
        return withMood(Mood::idle);
    Beat b = withMood(Mood::celebrating);
    b.chip = "Level " + std::to_string(level + 1) + "!";
    return b;
}

} // namespace

const std::array<Scene, 5>& allScenes() {
    static constexpr std::array<Scene, 5> scenes{Scene::snack, Scene::dance, Scene::pet, Scene::agent,
                                                 Scene::levelUp};
    return scenes;
}

std::string_view toString(Scene scene) {
    return info(scene).raw;
}

std::optional<Scene> sceneFromString(std::string_view text) {
    for (const SceneInfo& entry : kScenes)
        if (entry.raw == text)
            return entry.scene;
    return std::nullopt;
}

std::string_view title(Scene scene) {
    return info(scene).title;
}

Beat beat(Scene scene, double t, std::int64_t level) {
    switch (scene) {
    case Scene::snack:
        return snack(t);
    case Scene::dance: {
        Beat b = withMood(Mood::dancing);
        b.chip = "\u266A  Now playing";
        return b;
    }
    case Scene::pet:
        return pet(t);
    case Scene::agent:
        return agent(t);
    case Scene::levelUp:
        return levelUp(t, level);
    }
    return {};
}

int gifDelayCentiseconds(int index) {
    return index % 3 == 2 ? 6 : 7;
}

std::string safeNameComponent(std::string_view text, std::string_view fallback, std::size_t reservedBytes) {
    icu::UnicodeString name = kivro::text::toUnicode(text);
    icu::UnicodeString cleaned;
    for (int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
        UChar32 c = name.char32At(i);
        cleaned.append(isReplaced(c) ? UChar32('-') : c);
    }
    int32_t dots = 0;
    while (dots < cleaned.length() && cleaned.charAt(dots) == '.')
        ++dots;
    cleaned.remove(0, dots);
    const std::size_t room = reservedBytes < kMaxFileNameBytes ? kMaxFileNameBytes - reservedBytes : 0;
    std::string out = kivro::text::toUtf8(prefixWithin(cleaned, room));
    return out.empty() ? std::string(fallback) : out;
}

fs::path unique(const fs::path& location) {
    if (!namesAFile(location) || !taken(location))
        return location;
    Numbered numbered(location);
    for (std::uint64_t n = 2;; ++n) {
        fs::path candidate = numbered(n);
        if (!taken(candidate))
            return candidate;
    }
}

fs::path reserveUnique(const fs::path& location, mode_t mode) {
    if (!namesAFile(location))
        throw files::FileError("no file name given in \"" + location.string() + "\"", EINVAL);
    if (files::createExclusive(location, mode))
        return location;
    Numbered numbered(location);
    for (std::uint64_t n = 2;; ++n) {
        fs::path candidate = numbered(n);
        if (files::createExclusive(candidate, mode))
            return candidate;
    }
}

namespace {

// A folder that is missing or that we cannot write to fails before any file is claimed, with a
// reason the user can act on.
void checkFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw files::FileError("The folder \"" + folder.string() + "\" does not exist", ENOENT);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        throw files::FileError("Cannot write to the folder \"" + folder.string() + "\"", error);
    }
}

std::string fileBase(std::string_view petName, std::string_view suffix) {
    return safeNameComponent(petName, "Tuk", suffix.size() + kNumberBytes) + std::string(suffix);
}

} // namespace

ClipFiles reserveClipFiles(const fs::path& folder, std::string_view petName, Scene scene) {
    checkFolder(folder);
    const std::string stem = " \u2013 " + std::string(title(scene));
    const std::string base = safeNameComponent(petName, "Tuk", stem.size() + 4 + kNumberBytes) + stem;
    ClipFiles files;
    files.video = reserveUnique(folder / (base + ".mp4"));
    try {
        files.gif = reserveUnique(folder / (base + ".gif"));
    } catch (...) {
        std::error_code ec;
        fs::remove(files.video, ec);
        throw;
    }
    return files;
}

fs::path reserveRecordingFile(const fs::path& folder, std::string_view petName) {
    checkFolder(folder);
    const std::string suffix = " in my notch.mp4";
    return reserveUnique(folder / fileBase(petName, suffix));
}

} // namespace kivro::ClipStudio
