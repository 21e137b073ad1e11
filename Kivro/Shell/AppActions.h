#pragma once

#include <QString>

#include <functional>

namespace kivro {

// Where the shell reaches features that live in other parts of the app (writing, dictation, the
// skin library, the welcome tour). Each feature fills its slot when it is built in; an empty slot
// means the feature is not there, and the shell leaves out whatever would call it.
struct AppActions {
    // The write action on the focused text field.
    std::function<void()> runWriteAction;
    // The rewrite-in-place edit session on the focused text field.
    std::function<void()> beginEditSession;
    std::function<bool()> dictationIsRecording;
    // True while a recording runs hands-free.
    std::function<bool()> dictationIsLocked;
    std::function<void()> finishDictation;
    // Installs one pet-skin file; reports success or failure to the user itself.
    std::function<void(const QString& path)> installSkin;
    std::function<void()> showWelcomeTour;

    static AppActions& shared();
};

} // namespace kivro
