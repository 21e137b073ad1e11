#include "Kivro/Base/AppActions.h"

namespace kivro {} // namespace kivro
