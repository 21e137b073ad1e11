#pragma once

#include <QUrl>

#include <functional>

namespace kivro {

class Settings;
class Updater;

// The one feature the maker can switch from afar: whether the now-playing adapter runs. The
// flags file "/kivro/flags.json" on the download host is read once per launch (only while
// automatic update checks are on) and its "mediaRemote" kept in "flag.mediaRemote".
namespace RemoteFlags {

inline constexpr int kTimeoutMs = 10000;

// "flag.mediaRemote": true unless a Boolean false is stored.
bool mediaRemote();
bool mediaRemote(const Settings& settings);

// "flagsBaseURL" when it is an allowed address, else the download host; the path is fixed.
QUrl url(const Settings& settings);

// Fetches the flags file; on a good answer stores the flag and starts or stops the media
// controller. Returns at once; any failure changes nothing.
void refresh();
// The same on other settings and updater; `finished` runs when the fetch is over (or at once when
// none starts).
void refresh(Settings& settings, const Updater& updater, std::function<void()> finished);

} // namespace RemoteFlags

} // namespace kivro
