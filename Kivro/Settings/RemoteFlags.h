#pragma once

#include <QUrl>

#include <functional>

namespace kivro {

class Settings;
struct SettingsHooks;
class Updater;

// The one feature the maker can switch from afar: whether the now-playing adapter runs. The
// flags file "/kivro/flags.json" on the download host is read once per launch (only while
// automatic update checks are on) and its "mediaRemote" kept in "flag.mediaRemote".
namespace RemoteFlags {

inline constexpr int kTimeoutMs = 10000;

// "flag.mediaRemote": true unless a Boolean false is stored.
bool mediaRemote(const Settings& settings);

// "flagsBaseURL" when it is an allowed address, else the download host; the path is fixed.
QUrl url(const Settings& settings);

// Fetches the flags file; on a good answer stores the flag in `settings` and starts or stops the
// media controller through `hooks` (both kept until the fetch is over). Returns at once; any
// failure changes nothing. `finished` runs when the fetch is over (or at once when none starts).
void refresh(Settings& settings, Updater& updater, const SettingsHooks& hooks,
             std::function<void()> finished = {});

} // namespace RemoteFlags

} // namespace kivro
