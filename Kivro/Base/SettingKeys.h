#pragma once

#include "Kivro/Base/SettingKey.h"

#include <tuple>

// Every setting the app keeps in settings.json, declared once: its name in the file, its type, its
// default and, for a number, the range the app uses, so the file, the form and the feature agree.
// Readers and writers name the key, never the string.
namespace kivro::Keys {

// The notch.
inline constexpr SettingKey<bool> notchEnabled{"notchEnabled", true};
inline constexpr LooseSwitchKey notchAllDisplays{"notchAllDisplays", false};
inline constexpr SettingKey<bool> notchExpandOnHover{"notchExpandOnHover", true};
inline constexpr SettingKey<bool> basketEnabled{"basketEnabled", true};
inline constexpr SettingKey<bool> kivroKeyEnabled{"kivroKeyEnabled", true};
inline constexpr SettingKey<bool> onboarded{"onboarded", false};
// The settings window's and the memory window's frames (QWidget::saveGeometry).
inline constexpr SettingKey<QByteArray> settingsWindowGeometry{"KivroSettings"};
inline constexpr SettingKey<QByteArray> memoryWindowGeometry{"KivroMemory"};

// The pet.
inline constexpr SettingKey<QString> petName{"petName", "Tuk"};
inline constexpr SettingKey<bool> petHidden{"petHidden", false};
inline constexpr SettingKey<bool> petQuiet{"petQuiet", false};
inline constexpr SettingKey<bool> reactToTyping{"reactToTyping", false};
inline constexpr SettingKey<QByteArray> petGenome{"petGenome"};
inline constexpr SettingKey<QByteArray> petStats{"petStats"};
// Where an unreadable genome or stats value is kept aside, in whatever type it had.
inline constexpr AsideKey petGenomeCorrupt{"petGenomeCorrupt"};
inline constexpr AsideKey petStatsCorrupt{"petStatsCorrupt"};
inline constexpr SettingKey<QString> petHat{"petHat", ""};
inline constexpr SettingKey<QString> petCharacter{"petCharacter", ""};
inline constexpr SettingKey<QString> petSkin{"petSkin", ""};

// Music, headphones, volume and brightness, the focus timer.
inline constexpr SettingKey<bool> lyricsEnabled{"lyricsEnabled", false};
inline constexpr SettingKey<QString> lyricsBaseURL{"lyricsBaseURL", ""};
inline constexpr SettingKey<bool> airpodsHUD{"airpodsHUD", false};
inline constexpr SettingKey<bool> hudReplace{"hudReplace", false};
// A sound server's level, from silent to full.
inline constexpr SettingKey<double> micVolumeBeforeMute{"micVolumeBeforeMute", 0.75, 0.0, 1.0};
// The steppers' ranges: a length beyond them reads as the nearest one offered.
inline constexpr SettingKey<qint64> focusMinutes{"focusMinutes", 25, 5, 120};
inline constexpr SettingKey<qint64> restMinutes{"restMinutes", 5, 1, 30};

// The clipboard, the calendar, the shelf.
inline constexpr SettingKey<bool> clipboardEnabled{"clipboardEnabled", true};
inline constexpr SettingKey<bool> calendarEnabled{"calendarEnabled", true};
// The user allowed the desktop's calendar store to be read (the calendar card's Allow).
inline constexpr SettingKey<bool> calendarAllowed{"calendarAllowed", false};
inline constexpr SettingKey<QByteArray> shelf{"shelf"};

// Memory.
inline constexpr SettingKey<bool> memoryEnabled{"memoryEnabled", false};
inline constexpr SettingKey<TimePoint> memoryPausedUntil{"memoryPausedUntil"};
inline constexpr DictionaryKey memorySeenApps{"memorySeenApps"};
// 0 keeps captured text forever; fewer days than none mean the same.
inline constexpr SettingKey<qint64> memoryRetentionDays{"memoryRetentionDays", 0, 0};
inline constexpr ListKey memoryExcludedApps{"memoryExcludedApps"};
inline constexpr ListKey memoryIncludedApps{"memoryIncludedApps"};
inline constexpr ListKey memoryExcludedDomains{"memoryExcludedDomains"};
inline constexpr ListKey memoryExcludedChats{"memoryExcludedChats"};
inline constexpr SettingKey<bool> memoryQuietLargeGroups{"memoryQuietLargeGroups", true};
inline constexpr SettingKey<QString> memoryMyNames{"memoryMyNames", ""};
inline constexpr SettingKey<QString> todoSensitivity{"todoSensitivity", "balanced"};
inline constexpr ListKey todoNeverApps{"todoNeverApps"};
inline constexpr SettingKey<TimePoint> extractLastRun{"extractLastRun"};
inline constexpr DictionaryKey extractCounts{"extractCounts"};
inline constexpr DictionaryKey digestTried{"digestTried"};
inline constexpr DictionaryKey digestBuilt{"digestBuilt"};

// Chat's briefs and nudges. A minute of the day outside 0...1439 reads as the default time.
inline constexpr SettingKey<bool> briefMorning{"briefMorning", true};
inline constexpr SettingKey<bool> briefEvening{"briefEvening", true};
inline constexpr SettingKey<qint64> briefMorningMinute{"briefMorningMinute", 480, 0, 1439,
                                                       OutOfBounds::fallback};
inline constexpr SettingKey<qint64> briefEveningMinute{"briefEveningMinute", 990, 0, 1439,
                                                       OutOfBounds::fallback};
inline constexpr SettingKey<TimePoint> briefLastMorning{"briefLast.morning"};
inline constexpr SettingKey<TimePoint> briefLastEvening{"briefLast.evening"};
inline constexpr SettingKey<bool> nudgesEnabled{"nudgesEnabled", true};
inline constexpr SettingKey<QByteArray> nudgePolicy{"nudgePolicy"};

// AI and dictation.
inline constexpr SettingKey<QString> aiInstallID{"aiInstallID", ""};
inline constexpr SettingKey<QString> aiBaseURL{"aiBaseURL", ""};
inline constexpr SettingKey<QString> dictationStyle{"dictationStyle", "light"};
inline constexpr SettingKey<QString> dictationLanguage{"dictationLanguage", "auto"};
inline constexpr SettingKey<QString> dictationWords{"dictationWords", ""};
inline constexpr SettingKey<QString> dictationModelFolder{"dictationModelFolder", ""};

// Coding agents and the AI apps' link to kivro-mcp.
inline constexpr SettingKey<bool> agentApprovals{"agentApprovals", false};
inline constexpr SettingKey<bool> mcpAutoConnect{"mcpAutoConnect", false};
inline constexpr ListKey mcpAttemptedClients{"mcpAttemptedClients"};

// Updates and remote flags.
inline constexpr SettingKey<bool> updateAutoCheck{"updateAutoCheck", true};
inline constexpr SettingKey<TimePoint> updateLastCheck{"updateLastCheck"};
inline constexpr SettingKey<QString> updateFeedURL{"updateFeedURL", ""};
inline constexpr SettingKey<QString> flagsBaseURL{"flagsBaseURL", ""};
inline constexpr SettingKey<bool> flagMediaRemote{"flag.mediaRemote", true};

// Every key above, for what walks them all (the settings file's round trip in the tests).
inline constexpr std::tuple all{&notchEnabled,
                                &notchAllDisplays,
                                &notchExpandOnHover,
                                &basketEnabled,
                                &kivroKeyEnabled,
                                &onboarded,
                                &settingsWindowGeometry,
                                &memoryWindowGeometry,
                                &petName,
                                &petHidden,
                                &petQuiet,
                                &reactToTyping,
                                &petGenome,
                                &petStats,
                                &petHat,
                                &petCharacter,
                                &petSkin,
                                &lyricsEnabled,
                                &lyricsBaseURL,
                                &airpodsHUD,
                                &hudReplace,
                                &micVolumeBeforeMute,
                                &focusMinutes,
                                &restMinutes,
                                &clipboardEnabled,
                                &calendarEnabled,
                                &calendarAllowed,
                                &shelf,
                                &memoryEnabled,
                                &memoryPausedUntil,
                                &memorySeenApps,
                                &memoryRetentionDays,
                                &memoryExcludedApps,
                                &memoryIncludedApps,
                                &memoryExcludedDomains,
                                &memoryExcludedChats,
                                &memoryQuietLargeGroups,
                                &memoryMyNames,
                                &todoSensitivity,
                                &todoNeverApps,
                                &extractLastRun,
                                &extractCounts,
                                &digestTried,
                                &digestBuilt,
                                &briefMorning,
                                &briefEvening,
                                &briefMorningMinute,
                                &briefEveningMinute,
                                &briefLastMorning,
                                &briefLastEvening,
                                &nudgesEnabled,
                                &nudgePolicy,
                                &aiInstallID,
                                &aiBaseURL,
                                &dictationStyle,
                                &dictationLanguage,
                                &dictationWords,
                                &dictationModelFolder,
                                &agentApprovals,
                                &mcpAutoConnect,
                                &mcpAttemptedClients,
                                &updateAutoCheck,
                                &updateLastCheck,
                                &updateFeedURL,
                                &flagsBaseURL,
                                &flagMediaRemote};

} // namespace kivro::Keys
