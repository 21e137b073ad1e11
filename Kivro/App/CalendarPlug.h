#pragma once

namespace kivro {

class AppParts;

class Settings;
class SettingsPages;

// The calendar: the home tab's event card, its nudges to the pet, and the reading of the
// calendars when they can be read and the user keeps it on.
void plugCalendar(AppParts& parts, Settings& settings);

// The "Calendar" section of Settings.
void addCalendarSettings(AppParts& parts, SettingsPages& pages, Settings& settings);

} // namespace kivro
