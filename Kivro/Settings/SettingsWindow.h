#pragma once

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Settings/SettingsEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kivro {

// The one settings window: made on show, destroyed with all it holds when closed, made again by the
// next show. Dark whatever the desktop's scheme, with the list of the form's sections
// beside it: choosing one brings it to the top, scrolling marks the one being read. Its geometry
// is kept in the setting "KivroSettings". The app holds one of these; a window still open goes
// with it.
class SettingsWindow final {
public:
    // What the window reaches and the features' sections it shows beside its own, each time it is made.
    SettingsWindow(SettingsEnvironment env, SettingsPages pages);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Shows the window and brings it to the front with keyboard focus; with a section, that
    // section comes to the top of the form.
    void show(std::optional<SettingsPlace> section = std::nullopt);
    // The window, or null while none is open.
    QWidget* window() const { return m_window; }

private:
    SettingsEnvironment m_env;
    SettingsPages m_pages;
    QPointer<QWidget> m_window;
};

} // namespace kivro
