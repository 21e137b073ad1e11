#pragma once

#include "KivroCore/Support/SaveFailure.h"

#include "Kivro/Base/HUDModel.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <set>

namespace kivro {

// The notch's notice that something was not saved: one for each kind of failure (a full disk, a
// read-only one, ...), however many saves of however many stores fail that way. The row, tool or
// chat where the user acted says more. A kind is told again only once every store it held back has
// saved since. A notice another message replaces before its time is up (a greeting at start-up,
// say) is shown again once the notch is free. GUI thread only.
class SaveNotices final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSeconds = 4;

    explicit SaveNotices(HUDModel& hud, QObject* parent = nullptr);

    // `store` names what failed to save ("settings", "reminders", ...).
    void failed(const QString& store, const SaveFailure& failure);
    // A save of `store` succeeded.
    void saved(const QString& store);

    // The notch's notice for a kind of failure.
    static HUDModel::HUD notice(SaveFailure::Kind kind);

private:
    void hudChanged();

    HUDModel& m_hud;
    std::map<QString, SaveFailure::Kind> m_failing;
    std::set<SaveFailure::Kind> m_told;
    // The kind whose notice the notch shows now, or which another message cut short.
    std::optional<SaveFailure::Kind> m_showing;
    bool m_cutShort = false;
};

} // namespace kivro
