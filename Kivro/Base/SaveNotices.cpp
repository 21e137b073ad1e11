#include "Kivro/Base/SaveNotices.h"

#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcSaves, "com.nelu.kivro.saves")
} // namespace

SaveNotices::SaveNotices(HUDModel& hud, QObject* parent) : QObject(parent), m_hud(hud) {
    connect(&hud, &HUDModel::currentChanged, this, &SaveNotices::hudChanged);
}

void SaveNotices::hudChanged() {
    if (!m_showing)
        return;
    const std::optional<HUDModel::HUD>& current = m_hud.current();
    if (current == notice(*m_showing)) {
        m_cutShort = false;
        return;
    }
    if (current) {
        m_cutShort = true;
        return;
    }
    // The notch is free: a notice cut short is told again, one that had its time is done.
    if (!std::exchange(m_cutShort, false)) {
        m_showing.reset();
        return;
    }
    m_hud.show(notice(*m_showing), kSeconds);
}

HUDModel::HUD SaveNotices::notice(SaveFailure::Kind kind) {
    QString label;
    switch (kind) {
    case SaveFailure::Kind::diskFull:
        label = QStringLiteral("Disk full: not saved");
        break;
    case SaveFailure::Kind::readOnly:
        label = QStringLiteral("Read-only: not saved");
        break;
    case SaveFailure::Kind::notAllowed:
        label = QStringLiteral("No access: not saved");
        break;
    case SaveFailure::Kind::other:
        label = QStringLiteral("Couldn't save");
        break;
    }
    return {QStringLiteral("exclamationmark.triangle.fill"), std::nullopt, label, QColor(255, 149, 0)};
}

void SaveNotices::failed(const QString& store, const SaveFailure& failure) {
    m_failing[store] = failure.kind;
    if (!m_told.insert(failure.kind).second)
        return;
    qCWarning(lcSaves).noquote() << store << "not saved (" << QString::fromStdString(failure.detail)
                                 << "); the notch tells this once";
    m_showing = failure.kind;
    m_cutShort = false;
    m_hud.show(notice(failure.kind), kSeconds);
}

void SaveNotices::saved(const QString& store) {
    if (m_failing.erase(store) == 0)
        return;
    std::erase_if(m_told, [this](SaveFailure::Kind kind) {
        return std::ranges::none_of(m_failing,
                                    [kind](const auto& failing) { return failing.second == kind; });
    });
}

} // namespace kivro
