#include "Kivro/App/MediaPlug.h"

#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"

namespace kivro {

ToolsPanel::PetShare petShare(PetModel& pet) {
    ToolsPanel::PetShare share;
    share.name = [&pet] { return pet.name(); };
    share.shareCard = [] { PetCard::share(); };
    for (ClipStudio::Scene scene : ClipStudio::allScenes()) {
        const std::string_view title = ClipStudio::title(scene);
        share.clips.push_back({QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                               [scene] { ClipStudio::exportScene(scene); }});
    }
    share.recordNotch = [] { NotchRecorder::shared().record(6); };
    return share;
}

} // namespace kivro
