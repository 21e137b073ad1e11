#pragma once

#include "Kivro/Platform/linux/PocketSphinxModule.h"

#include <QObject>

namespace kivro {

// The root object of kivro-speech.so.
class PocketSphinxPlugin final : public QObject, public PocketSphinxModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KivroPocketSphinxModule_iid)
    Q_INTERFACES(kivro::PocketSphinxModule)
public:
    std::unique_ptr<SpeechEngine> load(const std::filesystem::path& folder) override;
};

} // namespace kivro
