#pragma once

#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

namespace kivro {

// The pages of the expanded notch. The edit tab has no button in the tab bar: only the
// rewrite-in-place editor opens the notch on it.
enum class NotchTab { home, chat, shelf, clipboard, agents, tools, edit };

QString toString(NotchTab tab);
// Every tab, edit last.
const std::vector<NotchTab>& allNotchTabs();
// The six tabs with a button, in the bar's order.
const std::vector<NotchTab>& notchTabBar();

} // namespace kivro

Q_DECLARE_METATYPE(kivro::NotchTab)
