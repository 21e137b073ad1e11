#pragma once

#include <QWidget>

namespace kivro {

class Settings;

// The "Focus Timer" section of Settings: the focus and break lengths in whole minutes, shown as the
// timer reads them now; a new length applies to periods started afterwards.
class FocusTimerSettingsSection final : public QWidget {
    Q_OBJECT
public:
    FocusTimerSettingsSection(Settings& settings, int focusMinutes, int restMinutes,
                              QWidget* parent = nullptr);
};

} // namespace kivro
