#pragma once

#include <QString>

#include <functional>

namespace kivro {

// What the Settings form, the welcome tour and the remote flags call in features that live
// elsewhere (media, system controls, the shelf). Each feature fills its slot when it is built in;
// an empty slot leaves out the rows that would reach it, and a section left with no rows is not
// shown. A switch's own effect is not here: the feature that owns it watches its key. GUI thread only.
struct SettingsHooks {
    // The lyrics are built in; their switch joins "Music & Headphones".
    bool lyricsAvailable = false;
    // Host name of the lyrics service, for the "Music & Headphones" footer.
    QString lyricsHost;
    // The headphone battery notice is built in; its switch joins "Music & Headphones".
    bool headphonesAvailable = false;
    // The volume and brightness display: re-apply the media-key watch after a trust change.
    std::function<void()> applyHUD;
    // The focus and break lengths in minutes as the focus timer reads them.
    std::function<int()> focusMinutes;
    std::function<int()> restMinutes;
    // The drop basket is built in; its switch joins the "Notch" section.
    bool basketAvailable = false;
    // The now-playing adapter, switched by the remote flag.
    std::function<void()> startMedia;
    std::function<void()> stopMedia;

    static SettingsHooks& shared();
};

} // namespace kivro
