#include "Kivro/Base/NotchTab.h"

namespace kivro {

QString toString(NotchTab tab) {
    switch (tab) {
    case NotchTab::home:
        return QStringLiteral("home");
    case NotchTab::chat:
        return QStringLiteral("chat");
    case NotchTab::shelf:
        return QStringLiteral("shelf");
    case NotchTab::clipboard:
        return QStringLiteral("clipboard");
    case NotchTab::agents:
        return QStringLiteral("agents");
    case NotchTab::tools:
        return QStringLiteral("tools");
    case NotchTab::edit:
        return QStringLiteral("edit");
    }
    return {};
}

const std::vector<NotchTab>& allNotchTabs() {
    static const std::vector<NotchTab> tabs = {NotchTab::home,      NotchTab::chat,   NotchTab::shelf,
                                               NotchTab::clipboard, NotchTab::agents, NotchTab::tools,
                                               NotchTab::edit};
    return tabs;
}

const std::vector<NotchTab>& notchTabBar() {
    static const std::vector<NotchTab> tabs = {NotchTab::home,      NotchTab::chat,   NotchTab::shelf,
                                               NotchTab::clipboard, NotchTab::agents, NotchTab::tools};
    return tabs;
}

} // namespace kivro
