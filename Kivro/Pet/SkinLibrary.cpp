#include "Kivro/Pet/SkinLibrary.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Alert.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/ProductPaths.h"
#include "Kivro/Platform/Share.h"
#include "KivroCore/Mascot/ClipStudio.h"
#include "KivroCore/Mascot/SkinFile.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"
#include "KivroCore/Support/SaveFailure.h"

#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

namespace kivro {

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(lcSkins, "com.nelu.kivro.skins")

namespace {

const std::string kExtension = "." + std::string(PetSkin::fileExtension);

} // namespace

fs::path SkinLibrary::defaultFolder() {
    return Platform::productPaths().productFolder() / "Skins";
}

std::size_t SkinLibrary::removeLeftovers(const fs::path& folder) {
    return files::removeTempFiles(folder,
                                  [](std::string_view target) { return target.ends_with(kExtension); });
}

SkinLibrary::SkinLibrary(fs::path folder, PetModel& pet, HUDModel& hud, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_pet(pet),
      m_hud(hud), m_feedback{openAlert, [] { QApplication::beep(); }} {
    try {
        files::createDirectories(m_folder);
    } catch (const files::FileError& e) {
        qCWarning(lcSkins).noquote() << "cannot create the skin folder:" << e.what();
    }
    reload();
}

void SkinLibrary::alert(const QString& message, const QString& details) const {
    if (m_feedback.alert)
        m_feedback.alert(message, details);
}

void SkinLibrary::beep() const {
    if (m_feedback.beep)
        m_feedback.beep();
}

void SkinLibrary::reload() {
    std::vector<PetSkin> skins = SkinFile::readFolder(m_folder);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(skins, [&collator](const PetSkin& a, const PetSkin& b) {
        return collator.compare(qs(a.name), qs(b.name)) < 0;
    });
    if (skins == m_custom)
        return;
    m_custom = std::move(skins);
    emit customChanged();
}

bool SkinLibrary::install(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    PetSkin saved;
    try {
        saved = save(SkinFile::read(QFile::encodeName(path).toStdString()));
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        qCInfo(lcSkins).noquote() << "cannot install" << path << "-" << reason;
        alert(QStringLiteral("Tuk can't wear \u201C") + fileName + QStringLiteral("\u201D"), reason);
        return false;
    }
    qCInfo(lcSkins).noquote() << "installed" << path << "as" << qs(saved.id);
    m_pet.setSkinID(qs(saved.id));
    m_pet.send(MascotSignal::celebrate());
    m_hud.show({QStringLiteral("paintpalette.fill"), std::nullopt, qs(saved.name), Palette::accent()}, 3);
    return true;
}

PetSkin SkinLibrary::save(const PetSkin& skin) {
    PetSkin valid = skin.validated();
    const bool builtIn =
        std::ranges::any_of(PetSkin::builtIn(), [&valid](const PetSkin& b) { return b.id == valid.id; });
    if (builtIn)
        valid.id += "-custom";
    std::string bytes;
    try {
        bytes = valid.encoded();
    } catch (const PetSkin::WriteError& e) {
        throw PetSkin::SkinError(e.what());
    }
    files::createDirectories(m_folder);
    files::atomicWrite(m_folder / (valid.id + kExtension), bytes, 0644);
    reload();
    return valid;
}

void SkinLibrary::remove(const PetSkin& skin) {
    std::error_code error;
    fs::remove(m_folder / (skin.id + kExtension), error);
    if (error) {
        const SaveFailure failure = SaveFailure::fromErrno(error.value(), error.message());
        qCWarning(lcSkins).noquote() << "cannot remove" << qs(skin.id) << "-" << qs(failure.detail);
        alert(QStringLiteral("\u201C") + qs(skin.name) + QStringLiteral("\u201D is still there"),
              QStringLiteral("Kivro couldn't remove it: %1.").arg(qs(failure.reason())));
        return;
    }
    if (m_pet.skinID() == qs(skin.id))
        m_pet.setSkinID(std::nullopt);
    reload();
}

std::optional<fs::path> SkinLibrary::share(const PetSkin& skin) {
    fs::path reserved;
    try {
        const fs::path downloads = paths::madeDownloadsFolder();
        const std::string name =
            ClipStudio::safeNameComponent(skin.name, "skin", kExtension.size() + ClipStudio::kNumberBytes);
        const std::string bytes = skin.encoded();
        reserved = ClipStudio::reserveUnique(downloads / (name + kExtension));
        files::overwrite(reserved, bytes);
    } catch (const std::exception& e) {
        qCWarning(lcSkins).noquote() << "cannot share the skin:" << e.what();
        if (!reserved.empty()) {
            std::error_code ignored;
            fs::remove(reserved, ignored);
        }
        beep();
        return std::nullopt;
    }
    Share::show({QUrl::fromLocalFile(QString::fromStdString(reserved.string()))});
    m_hud.show(
        {QStringLiteral("paintpalette.fill"), std::nullopt, QStringLiteral("Saved"), Palette::accent()}, 2);
    return reserved;
}

std::optional<PetSkin> SkinLibrary::skin(const std::optional<QString>& id) const {
    if (!id)
        return std::nullopt;
    const std::string wanted = id->toStdString();
    for (const PetSkin& b : PetSkin::builtIn())
        if (b.id == wanted)
            return b;
    for (const PetSkin& c : m_custom)
        if (c.id == wanted)
            return c;
    return std::nullopt;
}

void importSkin(SkinLibrary& library, QWidget* parent) {
    // Where a skin someone sent lands; home when there is no such folder.
    std::error_code error;
    fs::path folder = paths::downloadsFolder();
    if (!fs::is_directory(folder, error))
        folder = paths::home();
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Import a Skin"),
                                                      QString::fromStdString(folder.string()),
                                                      QStringLiteral("Pet skins (*.tukskin)"));
    if (!path.isEmpty())
        library.install(path);
}

} // namespace kivro
