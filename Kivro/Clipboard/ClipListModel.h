#pragma once

#include "KivroCore/Clipboard/ClipboardHistory.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// The rows of the clipboard tab: the history's items that match the search, pinned first. A row
// holds only its item's id and place; the item stays in the history, and a row whose item moved
// since the last refresh finds it again by id (or shows nothing), never another item in its place.
// Each role answers for one row at a time, so a long history costs only the rows on screen.
class ClipListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ClipListModel(const ClipboardHistory& history, QObject* parent = nullptr);

    // Lists the items matching `query` anew.
    void refresh(std::string_view query);

    int rowCount(const QModelIndex& parent = {}) const override;
    // The preview as the row shows it (also its accessible name) and the "Copied from" tooltip
    // (also its accessible description).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The item of `row` as the history holds it now; null when it is gone.
    const ClipItem* item(int row) const;
    // The one-line preview of `row`, made once per refresh.
    QString preview(int row) const;
    // "Copied from <app>" for an item with its source app; empty otherwise.
    static QString tooltip(const ClipItem& item);

private:
    struct Row {
        std::string id;
        // Where the item was at the last refresh (or the last time it was looked for).
        mutable std::size_t at;
    };

    const ClipboardHistory& m_history;
    std::vector<Row> m_rows;
    mutable QHash<int, QString> m_previews;
};

} // namespace kivro
