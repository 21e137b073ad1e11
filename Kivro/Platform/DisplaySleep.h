#pragma once

#include "Kivro/Platform/Service.h"

#include <memory>

namespace kivro {

// Holds off the screen saver and display sleep while asked to. GUI thread only.
class DisplaySleep {
public:
    virtual ~DisplaySleep() = default;

    // True when the hold was taken.
    virtual bool inhibit() = 0;
    // Gives back a hold taken by inhibit(); nothing when none is held.
    virtual void release() = 0;
};

namespace Platform {
// The process's backend: org.freedesktop.ScreenSaver.Inhibit, else the X screen-saver extension.
template <> std::unique_ptr<DisplaySleep> backend::make<DisplaySleep>();
inline DisplaySleep& displaySleep() {
    return service<DisplaySleep>();
}
// Replaces it (tests).
inline void setDisplaySleep(std::unique_ptr<DisplaySleep> sleep) {
    setService(std::move(sleep));
}
} // namespace Platform

} // namespace kivro
