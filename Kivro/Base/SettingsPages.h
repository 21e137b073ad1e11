#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kivro {

class TrustPoll;

// Where each section sits in the Settings window, top to bottom.
enum class SettingsPlace {
    pet,
    notch,
    music,
    volume,
    clipboard,
    ai,
    dictation,
    routines,
    memory,
    agents,
    aiAppsMemory,
    calendar,
    focusTimer,
    general,
    updates,
    about,
};

// The sections features put in the Settings window: one maker per section, called once for the
// form, with the form's accessibility-trust poll for a section whose rows depend on it. A section
// no feature added is not shown. GUI thread only.
class SettingsPages {
public:
    using Maker = std::function<QWidget*(TrustPoll& trust, QWidget* parent)>;
    struct Page {
        SettingsPlace place;
        QString title;
        Maker make;
    };

    void add(SettingsPlace place, QString title, Maker maker);
    // The added sections in their places' order.
    const std::vector<Page>& pages() const { return m_pages; }

    // What re-applies, in the order added, when accessibility trust changes while the form is shown.
    void followTrust(std::function<void()> apply) { m_trustFollowers.push_back(std::move(apply)); }
    void trustChanged() const;

private:
    std::vector<Page> m_pages;
    std::vector<std::function<void()>> m_trustFollowers;
};

} // namespace kivro
