#include "Kivro/Pet/ClipEncoders.h"

#include "Kivro/Platform/FeatureModule.h"

namespace kivro {

ClipEncoders& ClipEncoders::get() {
    ClipEncoders* encoders = FeatureModule::get<ClipEncoders>(QString::fromLatin1(kModule));
    if (!encoders)
        throw ClipError(
            FeatureModule::missingText(QStringLiteral("Writing clips"), QString::fromLatin1(kModule))
                .toStdString());
    return *encoders;
}

} // namespace kivro
