#pragma once

#include "Kivro/Base/NotchTab.h"

namespace kivro {

// What a feature may ask of the notch without knowing its windows. GUI thread only.
class NotchHost {
public:
    virtual ~NotchHost() = default;

    // Expands the notch on the pointer's display on `tab`; `focus` also takes the keyboard.
    virtual void open(NotchTab tab, bool focus) = 0;
    virtual void collapseAll() = 0;
    virtual bool anyExpanded() const = 0;
    // Collapses every notch and keeps it off the screen until as many `comeBack()` calls, so a
    // picture the desktop takes of the screen holds none. A host without windows has none to hide.
    virtual void stepAside() {}
    virtual void comeBack() {}
};

} // namespace kivro
