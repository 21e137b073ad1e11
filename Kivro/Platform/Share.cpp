#include "Kivro/Platform/Share.h"

#include <algorithm>

namespace kivro {

namespace Platform {

namespace backend {
std::unique_ptr<Share> makeShare();
}

namespace {
std::unique_ptr<Share>& slot() {
    static std::unique_ptr<Share> instance;
    return instance;
}
} // namespace

Share& share() {
    if (!slot())
        slot() = backend::makeShare();
    return *slot();
}

void setShare(std::unique_ptr<Share> share) {
    slot() = std::move(share);
}

} // namespace Platform

void Share::show(const QList<QUrl>& items) {
    if (items.isEmpty())
        return;
    if (!std::ranges::all_of(items, [](const QUrl& url) { return url.isLocalFile(); }))
        return;
    Platform::share().reveal(items);
}

} // namespace kivro
