#pragma once

#include "Kivro/Platform/linux/AccessibilityModule.h"

#include <QObject>

namespace kivro {

// The root object of kivro-accessibility.so.
class AtspiPlugin final : public QObject, public AccessibilityModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KivroAccessibilityModule_iid)
    Q_INTERFACES(kivro::AccessibilityModule)
public:
    std::unique_ptr<Accessibility> make() override;
};

} // namespace kivro
