#include "Kivro/Shell/AppActions.h"

namespace kivro {

AppActions& AppActions::shared() {
    static AppActions actions;
    return actions;
}

} // namespace kivro
