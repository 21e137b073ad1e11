#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tesseract {
class TessBaseAPI;
}

namespace kivro {

// Reads the text of images and PDF pages on the device (Tesseract, English, automatic page
// layout). Not thread-safe: one recognizer per worker. Blocks; never call it on the GUI thread.
class TextRecognizer final {
public:
    // Called with the share of the work done so far, from 0 to 1, on the recognizing thread.
    using Progress = std::function<void(double)>;

    // At most this many pages of one PDF are read.
    static constexpr int kMaxPdfPages = 20;

    TextRecognizer();
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // The text of `files` in order: lines of one image joined by a line feed, images (pages) and
    // files by a blank line; what gives no text adds nothing. Empty when nothing was read. This is
    // the entry point for anything that wants the text of images, screenshots or PDFs.
    static QString textOf(const QStringList& files, const Progress& progress = {});

    // The text of one file: a file named .pdf that opens as a PDF by its first kMaxPdfPages
    // pages, anything else as an image. Nothing when it holds no readable text.
    std::optional<QString> recognizeText(const QString& file, const Progress& progress = {});

    // The text lines of one image, in the recognizer's order; empty when it holds no text or the
    // language data is missing. The image is also read as prepared for the recognizer (black on
    // white, text over a gradient kept, light text on dark turned, small text enlarged), and that
    // reading is kept when it reads clearly more.
    QStringList lines(const QImage& image);

    // Where the English language data is looked for.
    static QString languageFile();

private:
    // The lines of one reading, how much text it read with how much confidence, and the median
    // height of its lines in pixels.
    struct Reading {
        QStringList lines;
        double score = 0;
        int lineHeight = 0;
    };

    bool ready();
    Reading read(const QImage& image, int channels);

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::optional<bool> m_ready;
};

} // namespace kivro
