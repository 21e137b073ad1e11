#pragma once

#include <QString>

class QWidget;

namespace kivro {

class AppParts;
class FocusTimer;

class Settings;
class SettingsPages;

// The focus timer plugged into the app: the notch's status wing, what the chat knows of it and
// the pet's cheer at the end of a block follow it from the "focusTimer" launch step on; its card
// sits beside the tools tab's tiles.
void plugFocusTimer(AppParts& parts);
QWidget* makeFocusTimerCard(AppParts& parts, QWidget* parent);
// The tray menu's entry: it starts a block, or pauses the running one.
QString focusTimerMenuTitle(FocusTimer& timer);
void toggleFocusTimer(FocusTimer& timer);
// The "Focus Timer" section of Settings, showing the lengths the timer reads now.
void addFocusTimerSettings(SettingsPages& pages, Settings& settings);

} // namespace kivro
