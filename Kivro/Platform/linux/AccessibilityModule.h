#pragma once

#include "Kivro/Platform/Accessibility.h"

#include <QtPlugin>

#include <memory>

namespace kivro {

// Other apps' windows and fields over the accessibility bus, served by the module
// kivro-accessibility.so (libatspi and its GLib; Kivro/Platform/linux/AccessibilityModule), loaded
// when the app first reads or follows another app. The module carries its own copy of
// Accessibility's meta-object (moc of its header); the app's connections find the signals by the
// same index.
class AccessibilityModule {
public:
    static constexpr const char* kModule = "kivro-accessibility.so";

    virtual ~AccessibilityModule() = default;
    virtual std::unique_ptr<Accessibility> make() = 0;
};

} // namespace kivro

#define KivroAccessibilityModule_iid "com.nelu.kivro.AccessibilityModule/1"
Q_DECLARE_INTERFACE(kivro::AccessibilityModule, KivroAccessibilityModule_iid)
