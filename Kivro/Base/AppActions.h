#pragma once

#include "Kivro/Base/SettingsPages.h"

#include <QList>
#include <QString>
#include <QUrl>

class QWidget;

#include <functional>
#include <optional>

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
    // Starts a recording (hands-free when `locked`); false when dictation cannot start here
    // because no speech model is installed.
    std::function<bool(bool locked)> startDictation;
    // Installs one pet-skin file; reports success or failure to the user itself.
    std::function<void(const QString& path)> installSkin;
    std::function<void()> showWelcomeTour;
    // The settings window, from the notch's gear; with a section, scrolled to it.
    std::function<void(std::optional<SettingsPlace> section)> showSettings;
    // The memory window on its to-dos; the notch shows its Memory button only when this is set.
    std::function<void()> showMemory;
    // What was dropped on the notch, as given (local files and other URLs alike).
    std::function<void(const QList<QUrl>& urls)> acceptDrop;
    // Puts these files on the shelf, from the clipboard's "Add to Shelf".
    std::function<void(const QList<QUrl>& files)> addToShelf;
    // The home tab's cards: each builds its widget under `parent`; an empty slot shows nothing.
    std::function<QWidget*(QWidget* parent)> nowPlayingCard;
    std::function<QWidget*(QWidget* parent)> eventCard;
    std::function<QWidget*(QWidget* parent)> todoCard;
};

} // namespace kivro
