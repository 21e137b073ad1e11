#pragma once

#include "KivroCore/Shelf/Shelf.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QMenu;

namespace kivro {

class FileActions;

// The file-action entries of a context menu for some shelf items, chosen by the files' kinds
// (decided by the name's extension alone). Built afresh each time the menu opens.
class FileActionsMenu final {
public:
    enum class Kind { image, pdf, movie, other };

    // One entry: a button with an action, or a submenu when `submenu` is not empty.
    struct Entry {
        QString title;
        std::function<void()> action;
        std::vector<Entry> submenu;
    };

    // `items` is never empty, in shelf order. The entries run on `actions`, which outlives them.
    FileActionsMenu(FileActions& actions, QList<ShelfItem> items);

    std::vector<Entry> entries() const;
    void addTo(QMenu* menu) const;

    static Kind kindOf(const QUrl& url);
    // True when every file is of `kind`.
    static bool allOf(const QList<QUrl>& files, Kind kind);

private:
    // The rows of one kind of file, added only when every file is of that kind. The image, PDF
    // and video actions put their entries here.
    void addImageRows(std::vector<Entry>& rows, const QList<QUrl>& files) const;
    void addPDFRows(std::vector<Entry>& rows, const QList<QUrl>& files) const;
    void addMovieRows(std::vector<Entry>& rows, const QList<QUrl>& files) const;

    FileActions& m_actions;
    QList<ShelfItem> m_items;
};

} // namespace kivro
