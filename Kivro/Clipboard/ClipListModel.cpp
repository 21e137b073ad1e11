#include "Kivro/Clipboard/ClipListModel.h"

#include "Kivro/Kit/ElidedLabel.h"

#include <algorithm>

namespace kivro {

ClipListModel::ClipListModel(const ClipboardHistory& history, QObject* parent)
    : QAbstractListModel(parent), m_history(history) {}

void ClipListModel::refresh(std::string_view query) {
    beginResetModel();
    m_rows.clear();
    m_previews.clear();
    for (const std::size_t at : m_history.filteredPositions(query))
        m_rows.push_back({m_history.items[at].id, at});
    m_rows.shrink_to_fit();
    endResetModel();
}

int ClipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

const ClipItem* ClipListModel::item(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    const auto& items = m_history.items;
    if (r.at < items.size() && items[r.at].id == r.id)
        return &items[r.at];
    // The history changed since the refresh that follows it.
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const ClipItem& i) { return i.id == r.id; });
    if (found == items.end())
        return nullptr;
    r.at = static_cast<std::size_t>(found - items.begin());
    return &*found;
}

QString ClipListModel::preview(int row) const {
    if (auto it = m_previews.constFind(row); it != m_previews.constEnd())
        return *it;
    const ClipItem* clip = item(row);
    const QString text = clip ? oneLine(QString::fromStdString(clip->preview())) : QString();
    m_previews.insert(row, text);
    return text;
}

QString ClipListModel::tooltip(const ClipItem& item) {
    return item.sourceApp ? QStringLiteral("Copied from ") + QString::fromStdString(*item.sourceApp)
                          : QString();
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return preview(index.row());
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        const ClipItem* clip = item(index.row());
        const QString tip = clip ? tooltip(*clip) : QString();
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
        return {};
    }
}

Qt::ItemFlags ClipListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace kivro
