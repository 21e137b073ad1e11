#include "Kivro/Base/AppActions.h"

namespace kivro {

AppActions& AppActions::shared() {
    static AppActions actions;
    return actions;
}

} // namespace kivro
