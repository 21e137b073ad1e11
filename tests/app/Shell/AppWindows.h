#pragma once

namespace kivro {
class AppParts;
class Settings;
} // namespace kivro

namespace kivro::test {

// The settings the Settings window of this test program keeps for the whole run (the window
// outlives a test), in a folder of their own.
Settings& windowSettings();
// The app's parts over those settings, which hold the window and what it reaches of the features.
AppParts& windowParts();

} // namespace kivro::test
