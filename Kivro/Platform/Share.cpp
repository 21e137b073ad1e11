#include "Kivro/Platform/Share.h"

#include <algorithm>

namespace kivro {

void Share::show(const QList<QUrl>& items) {
    if (items.isEmpty())
        return;
    if (!std::ranges::all_of(items, [](const QUrl& url) { return url.isLocalFile(); }))
        return;
    Platform::share().reveal(items);
}

} // namespace kivro
