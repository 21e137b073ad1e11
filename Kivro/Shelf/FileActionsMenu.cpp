#include "Kivro/Shelf/FileActionsMenu.h"

#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMimeDatabase>

namespace kivro {

FileActionsMenu::FileActionsMenu(FileActions& actions, QList<ShelfItem> items)
    : m_actions(actions), m_items(std::move(items)) {}

FileActionsMenu::Kind FileActionsMenu::kindOf(const QUrl& url) {
    const QString name = QString::fromUtf8(ShelfModel::localPath(url).filename().native());
    if (name.isEmpty())
        return Kind::other;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (type.name() == QLatin1String("application/pdf") || type.inherits(QStringLiteral("application/pdf")))
        return Kind::pdf;
    if (type.name().startsWith(QLatin1String("image/")))
        return Kind::image;
    if (type.name().startsWith(QLatin1String("video/")))
        return Kind::movie;
    return Kind::other;
}

bool FileActionsMenu::allOf(const QList<QUrl>& files, Kind kind) {
    for (const QUrl& file : files)
        if (kindOf(file) != kind)
            return false;
    return !files.isEmpty();
}

void FileActionsMenu::addImageRows(std::vector<Entry>& rows, const QList<QUrl>& files) const {
    Entry convert{QStringLiteral("Convert Image"), {}, {}};
    for (auto format :
         {FileActions::ImageFormat::png, FileActions::ImageFormat::jpeg, FileActions::ImageFormat::heic})
        convert.submenu.push_back({toString(format),
                                   [&actions = m_actions, files, format] { actions.convert(files, format); },
                                   {}});
    convert.submenu.push_back(
        {QStringLiteral("PDF"), [&actions = m_actions, files] { actions.imagesToPDF(files); }, {}});
    rows.push_back(std::move(convert));
    rows.push_back({QStringLiteral("Compress Image"),
                    [&actions = m_actions, files] { actions.compressImages(files); },
                    {}});
    rows.push_back({QStringLiteral("Remove Background"),
                    [&actions = m_actions, files] { actions.removeBackground(files); },
                    {}});
    rows.push_back(
        {QStringLiteral("Copy Text (OCR)"), [&actions = m_actions, files] { actions.copyText(files); }, {}});
}

void FileActionsMenu::addPDFRows(std::vector<Entry>& rows, const QList<QUrl>& files) const {
    rows.push_back(
        {QStringLiteral("Compress PDF"), [&actions = m_actions, files] { actions.compressPDF(files); }, {}});
    rows.push_back(
        {QStringLiteral("Copy Text (OCR)"), [&actions = m_actions, files] { actions.copyText(files); }, {}});
}

void FileActionsMenu::addMovieRows(std::vector<Entry>& rows, const QList<QUrl>& files) const {
    Entry compress{QStringLiteral("Compress Video"), {}, {}};
    for (auto quality : {FileActions::VideoQuality::hevc1080, FileActions::VideoQuality::p720})
        compress.submenu.push_back(
            {toString(quality),
             [&actions = m_actions, files, quality] { actions.compressVideo(files, quality); },
             {}});
    rows.push_back(std::move(compress));
}

std::vector<FileActionsMenu::Entry> FileActionsMenu::entries() const {
    QList<QUrl> files;
    for (const ShelfItem& item : m_items)
        files << ShelfModel::url(item);
    std::vector<Entry> rows;
    if (allOf(files, Kind::image))
        addImageRows(rows, files);
    if (allOf(files, Kind::pdf))
        addPDFRows(rows, files);
    if (allOf(files, Kind::movie))
        addMovieRows(rows, files);
    rows.push_back(
        {QStringLiteral("Compress to ZIP"), [&actions = m_actions, files] { actions.zip(files); }, {}});
    if (m_items.size() == 1)
        rows.push_back({QStringLiteral("Rename…"),
                        [&actions = m_actions, item = m_items.front()] { actions.rename(item); },
                        {}});
    return rows;
}

namespace {
void addEntries(QMenu* menu, const std::vector<FileActionsMenu::Entry>& entries) {
    for (const FileActionsMenu::Entry& entry : entries) {
        if (!entry.submenu.empty()) {
            addEntries(menu->addMenu(entry.title), entry.submenu);
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        // Queued: the menu closes before a dialog or a batch starts.
        QObject::connect(action, &QAction::triggered, menu, [run = entry.action] {
            QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
        });
    }
}
} // namespace

void FileActionsMenu::addTo(QMenu* menu) const {
    addEntries(menu, entries());
}

} // namespace kivro
