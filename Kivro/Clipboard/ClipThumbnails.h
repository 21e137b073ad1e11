#pragma once

#include "KivroCore/Support/SerialExecutor.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kivro {

// The small square pictures the clipboard rows show of image items: made once, on a worker
// thread, from the middle of the image at the size shown, and kept beside it as
// "<image-stem>.thumb.png" (0600), so no row, now or in a later run, decodes a whole image on the
// GUI thread. One worker does every file step in order, so a thumbnail still being made when its
// image leaves is deleted after it is written.
class ClipThumbnails final : public QObject {
    Q_OBJECT
public:
    // Pixels on a side: the rows' 26-point tile, sharp on screens of up to twice the density.
    static constexpr int kPixels = 52;
    // Thumbnails held in memory at most, far more than a screen of rows; the one shown longest
    // ago goes first, to be read again from its file when it is shown again.
    static constexpr int kHeld = 256;

    explicit ClipThumbnails(std::filesystem::path directory, QObject* parent = nullptr);
    ~ClipThumbnails() override;

    // "<stem>.thumb.png" for an image file "<stem>.png".
    static std::string fileName(std::string_view imageName);
    // The middle square of `image`, scaled down to `pixels` on a side (never up).
    static QImage squareOf(const QImage& image, int pixels = kPixels);

    // The thumbnail of the image file `imageName` when it is at hand; else a null image, and
    // `ready` follows once it is read or made. A missing or unreadable image stays null.
    QImage get(const std::string& imageName);
    // Makes the thumbnail of an image just stored, from the pixels already decoded.
    void make(const std::string& imageName, const QImage& decoded);
    // Forgets the thumbnail of an image that left the history and deletes its file.
    void remove(const std::string& imageName);
    // Blocks until the work asked so far is done and delivered (tests, benchmarks).
    void waitForWork();

signals:
    void ready(const QString& imageName);

private:
    void post(const QString& key, std::function<QImage()> work);
    void deliver(const QString& key, const QImage& image);

    struct Held {
        QImage image;
        std::uint64_t used;
    };

    std::filesystem::path m_directory;
    QHash<QString, Held> m_images;
    std::uint64_t m_uses = 0;
    QSet<QString> m_pending;
    QSet<QString> m_unreadable;
    std::unique_ptr<SerialExecutor> m_worker;
};

} // namespace kivro
