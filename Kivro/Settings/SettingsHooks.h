#pragma once

#include <QString>

#include <functional>

namespace kivro {

// What the Settings form, the welcome tour and the remote flags call in features that live
// elsewhere (media, the shelf), filled by the app. An empty slot leaves out what would reach it.
// A switch's own effect is not here: the feature that owns it watches its key; a feature's own
// section is added to `SettingsPages` by the feature's plug. GUI thread only.
struct SettingsHooks {
    // The volume and brightness display: re-apply the media-key watch after a trust change.
    std::function<void()> applyHUD;
    // The drop basket is built in; its switch joins the "Notch" section.
    bool basketAvailable = false;
    // The now-playing adapter, switched by the remote flag.
    std::function<void()> startMedia;
    std::function<void()> stopMedia;
};

} // namespace kivro
