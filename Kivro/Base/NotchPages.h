#pragma once

#include "Kivro/Base/NotchTab.h"

#include <functional>
#include <map>

class QWidget;

namespace kivro {

class NotchState;

// The pages features put in the expanded notch: one maker per tab, called once for each notch
// window. A tab with no maker shows an empty page. GUI thread only.
class NotchPages {
public:
    using Maker = std::function<QWidget*(NotchState& state, QWidget* parent)>;

    void add(NotchTab tab, Maker maker);
    // The tab's page for one window, or null when no feature gave one.
    QWidget* make(NotchTab tab, NotchState& state, QWidget* parent) const;

private:
    std::map<NotchTab, Maker> m_makers;
};

} // namespace kivro
