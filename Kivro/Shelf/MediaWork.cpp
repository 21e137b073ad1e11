#include "Kivro/Shelf/MediaWork.h"

#include "Kivro/Platform/FeatureModule.h"

namespace kivro {

MediaWork* MediaWorkModule::work(QString* error) {
    if (MediaWork* loaded = m_loaded.load())
        return loaded;
    MediaWork* work = FeatureModule::get<MediaWork>(QString::fromLatin1(MediaWork::kModule));
    if (work)
        m_loaded.store(work);
    else if (error)
        *error = FeatureModule::missingText(QStringLiteral("This file action"),
                                            QString::fromLatin1(MediaWork::kModule));
    return work;
}

} // namespace kivro
