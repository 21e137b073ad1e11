#pragma once

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Settings/SettingsEnvironment.h"

#include <optional>

class QWidget;

namespace kivro {

// The one settings window: made on show, destroyed with all it holds when closed, made again by the
// next show. Dark whatever the desktop's scheme, with the list of the form's sections
// beside it: choosing one brings it to the top, scrolling marks the one being read. Its geometry
// is kept in the setting "KivroSettings".
class SettingsWindow final {
public:
    SettingsWindow() = delete;

    // What the window reaches and the features' sections it shows (beside its own) when it is first
    // made; before the first show().
    static void setUp(SettingsEnvironment env, SettingsPages pages);
    // Shows the window and brings it to the front with keyboard focus; with a section, that
    // section comes to the top of the form.
    static void show(std::optional<SettingsPlace> section = std::nullopt);
    // The window, or null while none is open.
    static QWidget* window();
};

} // namespace kivro
