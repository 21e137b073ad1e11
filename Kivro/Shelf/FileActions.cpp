#include "Kivro/Shelf/FileActions.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Alert.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Shelf/MediaWork.h"
#include "Kivro/Shelf/RenameDialog.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "KivroCore/Shelf/FileRename.h"
#include "KivroCore/Shelf/OutputFile.h"
#include "KivroCore/Shelf/ZipArchive.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include <QObject>
#include <QThreadPool>

namespace kivro {

QString toString(FileActions::ImageFormat format) {
    switch (format) {
    case FileActions::ImageFormat::png:
        return QStringLiteral("PNG");
    case FileActions::ImageFormat::jpeg:
        return QStringLiteral("JPEG");
    case FileActions::ImageFormat::heic:
        return QStringLiteral("HEIC");
    }
    return {};
}

QString toString(FileActions::VideoQuality quality) {
    switch (quality) {
    case FileActions::VideoQuality::hevc1080:
        return QStringLiteral("1080p (HEVC)");
    case FileActions::VideoQuality::p720:
        return QStringLiteral("720p");
    }
    return {};
}

std::filesystem::path FileActions::pathOf(const QUrl& url) {
    return ShelfModel::localPath(url);
}

FileActions::FileActions(HUDModel& hud, ShelfModel& shelf, Feedback feedback, Folder downloads,
                         WritableTest writable)
    : m_hud(hud), m_shelf(shelf),
      m_feedback{
          feedback.alert
              ? std::move(feedback.alert)
              : [](const QString& details) { openAlert(QStringLiteral("Tuk couldn't do that"), details); },
          feedback.askName ? std::move(feedback.askName)
                           : [](const QString& name) { return RenameDialog::ask(name); }},
      m_downloads(downloads ? std::move(downloads) : [] { return paths::downloadsFolder(); }),
      m_writable(writable ? std::move(writable) : outputs::canWrite), m_context(std::make_unique<QObject>()),
      m_media(std::make_unique<MediaWorkModule>()), m_workers(std::make_unique<QThreadPool>()),
      m_mediaWorkers(std::make_unique<QThreadPool>()) {
    m_workers->setMaxThreadCount(16);
    m_mediaWorkers->setMaxThreadCount(8);
}

FileActions::~FileActions() {
    m_workers->clear();
    m_mediaWorkers->clear();
}

void FileActions::onGuiThread(std::function<void()> call) const {
    QMetaObject::invokeMethod(m_context.get(), std::move(call), Qt::QueuedConnection);
}

std::filesystem::path
FileActions::writeOutput(const std::filesystem::path& source, const std::optional<std::string>& suffix,
                         const std::string& ext,
                         const std::function<void(const std::filesystem::path& temp)>& fill) const {
    return writeNamedOutput(source, outputs::name(source, suffix), ext, fill);
}

std::filesystem::path
FileActions::writeNamedOutput(const std::filesystem::path& source, const std::string& name,
                              const std::string& ext,
                              const std::function<void(const std::filesystem::path& temp)>& fill) const {
    std::filesystem::path folder = outputs::folderFor(source, m_downloads(), m_writable);
    if (!std::filesystem::exists(folder))
        files::createDirectories(folder, 0755);
    OutputFile output = OutputFile::reserve(folder, name, ext);
    fill(output.temp());
    return output.commit();
}

void FileActions::run(const QString& title, const QList<QUrl>& files, Work work) {
    m_hud.show({QStringLiteral("wand.and.stars"), std::nullopt, title, std::nullopt}, 60);
    std::vector<std::filesystem::path> inputs;
    for (const QUrl& url : files)
        inputs.push_back(pathOf(url));
    m_workers->start([this, inputs = std::move(inputs), work = std::move(work)] {
        QList<QUrl> outputs;
        qsizetype kept = 0;
        for (const std::filesystem::path& input : inputs) {
            try {
                if (const auto output = work(input))
                    outputs << ShelfModel::fileUrl(*output);
                else
                    ++kept;
            } catch (const std::exception& error) {
                const QString message = QString::fromUtf8(error.what());
                onGuiThread([this, message] { fail(message); });
                return;
            }
        }
        onGuiThread([this, outputs, kept] { finish(outputs, kept); });
    });
}

void FileActions::finish(const QList<QUrl>& outputs, qsizetype alreadyCompact) {
    m_shelf.add(outputs);
    m_shelf.tellPet(MascotSignal::filesDropped(outputs.size()));
    QString label = QStringLiteral("Done");
    if (alreadyCompact > 0 && outputs.isEmpty())
        label =
            alreadyCompact == 1 ? QStringLiteral("Already compact") : QStringLiteral("All already compact");
    else if (alreadyCompact > 0)
        label = QStringLiteral("Done, %1 already compact").arg(alreadyCompact);
    m_hud.show({QStringLiteral("checkmark.circle.fill"), std::nullopt, label, Palette::accent()}, 2);
}

std::optional<std::filesystem::path>
FileActions::writeCompressed(const std::filesystem::path& source, const std::string& ext,
                             const std::function<void(const std::filesystem::path& temp)>& fill) const {
    // Thrown out of the fill so that writeOutput removes its reservation and the temp file.
    struct NotSmaller {};
    try {
        return writeOutput(source, "compressed", ext, [&](const std::filesystem::path& temp) {
            fill(temp);
            std::error_code sourceError, tempError;
            const auto before = std::filesystem::file_size(source, sourceError);
            const auto after = std::filesystem::file_size(temp, tempError);
            if (!sourceError && !tempError && after >= before)
                throw NotSmaller();
        });
    } catch (const NotSmaller&) {
        return std::nullopt;
    }
}

void FileActions::fail(const QString& message) {
    m_hud.show({QStringLiteral("exclamationmark.triangle.fill"), std::nullopt, QStringLiteral("Failed"),
                QColor(Qt::red)},
               3);
    m_feedback.alert(message);
}

void FileActions::zip(const QList<QUrl>& files) {
    if (files.isEmpty())
        return;
    std::vector<std::filesystem::path> items;
    for (const QUrl& url : files)
        items.push_back(pathOf(url));
    run(QStringLiteral("Zipping…"), {files.front()}, [this, items](const std::filesystem::path&) {
        // Planned before anything is reserved, so the archive never holds its own output.
        const std::vector<ziparchive::Entry> entries = ziparchive::plan(items);
        const std::string name =
            items.size() == 1 ? outputs::baseName(items.front()) : std::string("Archive");
        return writeNamedOutput(items.front(), name, "zip", [&](const std::filesystem::path& temp) {
            QString missing;
            MediaWork* work = m_media->work(&missing);
            if (!work)
                throw ActionError(missing.toStdString());
            work->writeZip(entries, temp);
        });
    });
}

void FileActions::rename(const ShelfItem& item) {
    const std::filesystem::path from = ShelfModel::localPath(item);
    const QString current = QString::fromUtf8(item.name());
    const std::optional<QString> typed = m_feedback.askName(current);
    if (!typed)
        return;
    const auto name = filerename::requestedName(typed->toStdString(), current.toStdString());
    if (!name)
        return;
    const std::filesystem::path to = from.parent_path() / *name;
    try {
        filerename::moveNoReplace(from, to);
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
        return;
    }
    m_shelf.replace(item, ShelfModel::fileUrl(to));
    m_hud.show({QStringLiteral("pencil"), std::nullopt, QStringLiteral("Renamed"), Palette::accent()}, 1.6);
}

} // namespace kivro
