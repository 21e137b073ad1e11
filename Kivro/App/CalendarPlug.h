#pragma once

namespace kivro {

class Settings;
class SettingsPages;

// The calendar: the home tab's event card, its nudges to the pet, and the reading of the
// calendars when they can be read and the user keeps it on.
void plugCalendar(Settings& settings);

// The "Calendar" section of Settings.
void addCalendarSettings(SettingsPages& pages, Settings& settings);

} // namespace kivro
