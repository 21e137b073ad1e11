#include "Kivro/Pet/ClipEncoders.h"

#include "Kivro/Platform/FeatureModule.h"

namespace kivro {

ClipEncoders& ClipEncoderModule::encoders() {
    if (ClipEncoders* loaded = m_loaded.load())
        return *loaded;
    ClipEncoders* encoders = FeatureModule::get<ClipEncoders>(QString::fromLatin1(ClipEncoders::kModule));
    if (!encoders)
        throw ClipError(FeatureModule::missingText(QStringLiteral("Writing clips"),
                                                   QString::fromLatin1(ClipEncoders::kModule))
                            .toStdString());
    m_loaded.store(encoders);
    return *encoders;
}

} // namespace kivro
