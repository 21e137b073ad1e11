#pragma once

class QString;

namespace kivro {

class Settings;

// The feature switches the maker can turn remotely. Each reads its last received value from the
// settings; a value never received, or one of another type, counts as on.
namespace RemoteFlags {

// Whether the app may run the now-playing adapter ("flag.mediaRemote").
bool mediaRemote(const Settings& settings);
// The same in the app's settings.
bool mediaRemote();

} // namespace RemoteFlags

} // namespace kivro
