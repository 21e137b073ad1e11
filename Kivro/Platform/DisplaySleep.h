#pragma once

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
DisplaySleep& displaySleep();
// Replaces it (tests).
void setDisplaySleep(std::unique_ptr<DisplaySleep> sleep);
} // namespace Platform

} // namespace kivro
