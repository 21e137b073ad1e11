#pragma once

namespace kivro {
class AppParts;
class Settings;
} // namespace kivro

namespace kivro::test {

// The settings the Settings window and the welcome tour of this test program keep for the whole
// run (the windows outlive a test), in a folder of their own.
Settings& windowSettings();
// The app's parts over those settings, for what the windows reach of the features.
AppParts& windowParts();

} // namespace kivro::test
