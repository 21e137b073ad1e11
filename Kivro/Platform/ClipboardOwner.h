#pragma once

#include <memory>

namespace kivro {

// Whether the program that holds the clipboard answers at all. Reading a clipboard whose owner
// hangs would stall the GUI thread for seconds per format; a paste asks this first.
class ClipboardOwner {
public:
    virtual ~ClipboardOwner() = default;
    // True when there is no owner or it answers within `seconds`.
    virtual bool answers(double seconds) = 0;
};

namespace Platform {
ClipboardOwner& clipboardOwner();
void setClipboardOwner(std::unique_ptr<ClipboardOwner> owner);
} // namespace Platform

} // namespace kivro
