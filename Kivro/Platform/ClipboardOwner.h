#pragma once

#include "Kivro/Platform/FrontApp.h"
#include "Kivro/Platform/Service.h"

#include <memory>
#include <optional>

namespace kivro {

// The program that holds the clipboard: whether it answers at all (reading a clipboard whose owner
// hangs would stall the GUI thread for seconds per format; a paste that reads the clipboard on the
// GUI thread asks this first), and which app it is, so a copy is credited to the app that made it
// rather than the one in front.
class ClipboardOwner {
public:
    virtual ~ClipboardOwner() = default;
    // True when there is no owner or it answers within `seconds`.
    virtual bool answers(double seconds) = 0;
    // The app of the owner's window, from what the window or its client leader tells (process id,
    // window class); nothing without an owner or when neither tells anything.
    virtual std::optional<RunningApp> app() = 0;
};

namespace Platform {
template <> std::unique_ptr<ClipboardOwner> backend::make<ClipboardOwner>();
inline ClipboardOwner& clipboardOwner() {
    return service<ClipboardOwner>();
}
inline void setClipboardOwner(std::unique_ptr<ClipboardOwner> owner) {
    setService(std::move(owner));
}
} // namespace Platform

} // namespace kivro
