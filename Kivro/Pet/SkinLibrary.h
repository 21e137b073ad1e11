#pragma once

#include "KivroCore/Mascot/PetSkin.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kivro {

class HUDModel;
class PetModel;

// The user's own pet skins, one "<id>.tukskin" file each in the product folder's "Skins": installs
// the files that reach the app, saves what the editor makes, removes and shares skins, and finds
// a skin by id for the renderer (built-in skins first). GUI thread only.
class SkinLibrary final : public QObject {
    Q_OBJECT
public:
    // How the library reaches the user when something fails; the defaults put up a raised alert
    // and play the system beep. Tests replace them.
    struct Feedback {
        std::function<void(const QString& message, const QString& details)> alert;
        std::function<void()> beep;
    };

    // A library on `folder` (created when missing) that dresses `pet` and says what it did on `hud`.
    SkinLibrary(std::filesystem::path folder, PetModel& pet, HUDModel& hud, QObject* parent = nullptr);

    // "Skins" in the product folder.
    static std::filesystem::path defaultFolder();
    // Removes the temp files of skin writes in `folder` cut short by a crash; before any library
    // works on it. How many.
    static std::size_t removeLeftovers(const std::filesystem::path& folder);
    const std::filesystem::path& folder() const { return m_folder; }

    // Every valid skin file of the folder, sorted by name, ignoring case.
    const std::vector<PetSkin>& custom() const { return m_custom; }

    // Reads, validates and saves the skin file at `path`, then puts the skin on the pet. A failure
    // alerts the user with the reason and writes nothing.
    bool install(const QString& path);
    // Validates `skin`, moves it off a built-in id and writes it atomically; returns it as saved.
    // Throws PetSkin::SkinError or files::FileError.
    PetSkin save(const PetSkin& skin);
    // Deletes "<id>.tukskin" (a hand-named file stays) and takes the skin off the pet.
    void remove(const PetSkin& skin);
    // Writes the skin under its name to Downloads, never replacing a file, and shows it. A failure
    // only beeps (and is logged). The file written, or nothing.
    std::optional<std::filesystem::path> share(const PetSkin& skin);
    // The built-in or custom skin with exactly this id; a built-in one wins.
    std::optional<PetSkin> skin(const std::optional<QString>& id) const;

    void setFeedback(Feedback feedback) { m_feedback = std::move(feedback); }

signals:
    void customChanged();

private:
    void reload();
    void alert(const QString& message, const QString& details) const;
    void beep() const;

    std::filesystem::path m_folder;
    PetModel& m_pet;
    HUDModel& m_hud;
    std::vector<PetSkin> m_custom;
    Feedback m_feedback;
};

// The import panel of the Settings window's skin section: one skin file, installed in `library`.
void importSkin(SkinLibrary& library, QWidget* parent = nullptr);

} // namespace kivro
