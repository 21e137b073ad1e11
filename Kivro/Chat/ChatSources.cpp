#include "Kivro/Chat/ChatSources.h"

namespace kivro {

ChatSources& ChatSources::shared() {
    static ChatSources instance;
    return instance;
}

} // namespace kivro
