#include "Kivro/Platform/linux/PocketSphinxEngines.h"

#include "Kivro/Platform/FeatureModule.h"
#include "Kivro/Platform/linux/PocketSphinxModule.h"

namespace kivro {

bool PocketSphinxEngines::isModel(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder / "en-us", error) &&
           std::filesystem::is_regular_file(folder / "en-us.lm.bin", error) &&
           std::filesystem::is_regular_file(folder / "cmudict-en-us.dict", error);
}

std::optional<std::filesystem::path> PocketSphinxEngines::packagedModel() const {
    if (isModel(kPackagedModel))
        return std::filesystem::path(kPackagedModel);
    return std::nullopt;
}

std::unique_ptr<SpeechEngine> PocketSphinxEngines::load(const std::filesystem::path& folder) {
    if (!isModel(folder))
        throw SpeechError("No speech model in " + folder.string() + ".");
    const QString module = QString::fromLatin1(PocketSphinxModule::kModule);
    PocketSphinxModule* decoders = FeatureModule::get<PocketSphinxModule>(module);
    if (!decoders)
        throw SpeechError(FeatureModule::missingText(QStringLiteral("Dictation"), module).toStdString());
    return decoders->load(folder);
}

namespace Platform::backend {
template <> std::unique_ptr<SpeechEngines> make<SpeechEngines>() {
    return std::make_unique<PocketSphinxEngines>();
}
} // namespace Platform::backend

} // namespace kivro
