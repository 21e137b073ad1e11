#include "Kivro/Shelf/MediaWork.h"

#include "Kivro/Platform/FeatureModule.h"

namespace kivro {

MediaWork* MediaWork::get(QString* error) {
    MediaWork* work = FeatureModule::get<MediaWork>(QString::fromLatin1(kModule));
    if (!work && error)
        *error = FeatureModule::missingText(QStringLiteral("This file action"), QString::fromLatin1(kModule));
    return work;
}

} // namespace kivro
