#include "Kivro/Platform/ClipboardOwner.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<ClipboardOwner> makeClipboardOwner();
}

namespace {
std::unique_ptr<ClipboardOwner>& slot() {
    static std::unique_ptr<ClipboardOwner> instance;
    return instance;
}
} // namespace

ClipboardOwner& clipboardOwner() {
    if (!slot())
        slot() = backend::makeClipboardOwner();
    return *slot();
}

void setClipboardOwner(std::unique_ptr<ClipboardOwner> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
