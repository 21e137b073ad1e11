#include "Kivro/Base/SettingsPages.h"

#include <algorithm>

namespace kivro {

void SettingsPages::add(SettingsPlace place, QString title, Maker maker) {
    const auto at = std::upper_bound(m_pages.begin(), m_pages.end(), place,
                                     [](SettingsPlace p, const Page& page) { return p < page.place; });
    m_pages.insert(at, Page{place, std::move(title), std::move(maker)});
}

void SettingsPages::trustChanged() const {
    for (const auto& apply : m_trustFollowers)
        apply();
}

} // namespace kivro
