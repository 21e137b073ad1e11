#include "Kivro/Chat/ChatSources.h"

namespace kivro {} // namespace kivro
