#pragma once

#include "KivroCore/Mascot/Mood.h"

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kivro::ClipStudio {

// A promo clip's story; the order is the menus' order.
enum class Scene { snack, dance, pet, agent, levelUp };

const std::array<Scene, 5>& allScenes();
std::string_view toString(Scene scene);
// Only the exact raw texts name a scene ("levelUp", never "levelup").
std::optional<Scene> sceneFromString(std::string_view text);
// The scene's name in the menus and in the clip's file names: "Snack time".
std::string_view title(Scene scene);

// What the pet and the props do at one instant of a scene.
struct Beat {
    Mood mood = Mood::idle;
    // Mouth open in anticipation.
    bool open = false;
    // Horizontal gaze, -1 (left) to 1 (right).
    double look = 0;
    // The caption chip beside the notch.
    std::optional<std::string> chip;
    // Progress 0 to 1 of the file icon flying into the pet.
    std::optional<double> file;
    // The petting hand: 0 to 1 while it comes in, around 1 while it strokes.
    std::optional<double> hand;

    bool operator==(const Beat&) const = default;
};

// The beat of `scene` `t` seconds into the clip; `level` (the pet's current one) only matters to
// levelUp. Pure.
Beat beat(Scene scene, double t, std::int64_t level);

// Six seconds at 30 frames a second; the GIF takes every second frame.
inline constexpr int kFrameCount = 180;
inline constexpr int kFramesPerSecond = 30;
inline constexpr int kVideoSide = 1080;
inline constexpr int kGifSide = 540;
inline constexpr int kGifFrameCount = kFrameCount / 2;
inline constexpr std::int64_t kVideoBitRate = 8'000'000;

// The GIF delay of GIF frame `index` in centiseconds. 1/15 s is no whole number of them, so the
// delays run 7, 7, 6 in turn and every three frames last exactly 0.20 s.
int gifDelayCentiseconds(int index);

// The longest file name Linux file systems take, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// What reserveUnique may add to a name: a space and a number of up to 20 digits.
inline constexpr std::size_t kNumberBytes = 21;

// User text (a pet's or a skin's name) made fit to be part of one file name: "/" and control
// characters become "-", bytes that are not UTF-8 become U+FFFD, leading dots go (no hidden file,
// no "." or ".."), and the text is cut at a character boundary to leave `reservedBytes` of the
// 255-byte limit for what the caller adds. Nothing left gives `fallback`.
std::string safeNameComponent(std::string_view text, std::string_view fallback, std::size_t reservedBytes);

// The first location, starting with `location` itself, at which nothing exists: a taken name gets
// a space and the first free number from 2 up before its extension ("Tuk 2.mp4"). Creates and
// reserves nothing, so two callers asking at once may get the same answer: writers use
// reserveUnique instead.
std::filesystem::path unique(const std::filesystem::path& location);

// Like unique, but claims the name by creating an empty file there exclusively (with `mode`, as
// narrowed by the umask) and returns it, so concurrent writers never receive the same file. The
// caller writes into the returned file and removes it if it gives up. Throws files::FileError when
// the location names no file or the file cannot be created.
std::filesystem::path reserveUnique(const std::filesystem::path& location, mode_t mode = 0644);

// The two files of one clip, claimed in `folder`: "<safe name> – <title>.mp4" and ".gif", each
// numbered on its own. Throws files::FileError with the reason (no folder, not writable); never
// leaves a claimed file behind when it throws.
struct ClipFiles {
    std::filesystem::path video;
    std::filesystem::path gif;
};
ClipFiles reserveClipFiles(const std::filesystem::path& folder, std::string_view petName, Scene scene);
// "<safe name> in my notch.mp4", claimed in `folder`. Throws files::FileError.
std::filesystem::path reserveRecordingFile(const std::filesystem::path& folder, std::string_view petName);

} // namespace kivro::ClipStudio
