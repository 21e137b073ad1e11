#include "Kivro/Shelf/MediaModule/TextRecognizer.h"

#include "Kivro/Shelf/MediaModule/ImageCodec.h"
#include "Kivro/Shelf/MediaModule/PdfWork.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

namespace kivro {

Q_LOGGING_CATEGORY(lcText, "com.nelu.kivro.fileactions")

namespace {

const QString kBlankLine = QStringLiteral("\n\n");

// Larger pictures (photos from a camera) are read only as they are: preparing them would take
// hundreds of megabytes.
constexpr double kMaxPreparedPixels = 40'000'000.0;

QString languageFolder() {
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return QFile::decodeName(prefix);
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

bool isPdfName(const QString& path) {
    return QMimeDatabase()
        .mimeTypeForFile(path, QMimeDatabase::MatchExtension)
        .inherits(QStringLiteral("application/pdf"));
}

// Tesseract reads 8-bit RGB; transparent parts count as white paper.
QImage opaqueRgb(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// The darkest (or lightest) value within `radius` of each pixel, row by row and then column by
// column, with a window that keeps its candidates in order.
std::vector<uchar> extremes(const std::vector<uchar>& grey, int width, int height, int radius,
                            bool lightest) {
    std::vector<uchar> across(grey.size());
    std::vector<uchar> out(grey.size());
    std::deque<int> window;
    auto pass = [&](const std::vector<uchar>& in, std::vector<uchar>& to, int length, int lines, int lineStep,
                    int step) {
        for (int line = 0; line < lines; ++line) {
            const std::size_t base = std::size_t(line) * std::size_t(lineStep);
            auto at = [&](int i) { return in[base + std::size_t(i) * std::size_t(step)]; };
            auto beats = [&](int a, int b) { return lightest ? at(a) <= at(b) : at(a) >= at(b); };
            window.clear();
            int next = 0;
            for (int i = 0; i < length; ++i) {
                for (; next <= std::min(length - 1, i + radius); ++next) {
                    while (!window.empty() && beats(window.back(), next))
                        window.pop_back();
                    window.push_back(next);
                }
                while (window.front() < i - radius)
                    window.pop_front();
                to[base + std::size_t(i) * std::size_t(step)] = at(window.front());
            }
        }
    };
    pass(grey, across, width, height, width, 1);
    pass(across, out, height, width, 1, width);
    return out;
}

// The mean value within `radius` of each pixel (the window cut at the edges).
std::vector<uchar> means(const std::vector<uchar>& grey, int width, int height, int radius) {
    std::vector<uchar> across(grey.size());
    std::vector<uchar> out(grey.size());
    auto pass = [&](const std::vector<uchar>& in, std::vector<uchar>& to, int length, int lines, int lineStep,
                    int step) {
        for (int line = 0; line < lines; ++line) {
            const std::size_t base = std::size_t(line) * std::size_t(lineStep);
            auto at = [&](int i) { return int(in[base + std::size_t(i) * std::size_t(step)]); };
            int total = 0;
            for (int i = 0; i < std::min(length, radius); ++i)
                total += at(i);
            for (int i = 0; i < length; ++i) {
                if (i + radius < length)
                    total += at(i + radius);
                if (i - radius - 1 >= 0)
                    total -= at(i - radius - 1);
                const int count = std::min(length - 1, i + radius) - std::max(0, i - radius) + 1;
                to[base + std::size_t(i) * std::size_t(step)] = uchar(total / count);
            }
        }
    };
    pass(grey, across, width, height, width, 1);
    pass(across, out, height, width, 1, width);
    return out;
}

// The picture as the recognizer reads best, as its documentation advises: grey; each pixel black
// or white by the darkest and lightest values around it, so that text over a gradient or an
// unevenly lit page is kept whole; light text on a dark bar turned dark on light; with `enlarge`,
// screen-sized pictures doubled, as their text is smaller than the recognizer's best; a white
// border.
QImage prepared(const QImage& image, bool enlarge) {
    constexpr int kRadius = 15;       // smaller than a top bar or a button, larger than a letter's stroke
    constexpr int kContrast = 48;     // less than this between darkest and lightest is plain background
    constexpr int kScreenSide = 2560; // up to this, the text is likely screen-sized
    constexpr int kBorder = 10;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    std::vector<uchar> values(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(grey.constScanLine(y), width, values.begin() + std::ptrdiff_t(y) * width);
    const std::vector<uchar> darkest = extremes(values, width, height, kRadius, false);
    const std::vector<uchar> lightest = extremes(values, width, height, kRadius, true);
    const std::vector<uchar> mean = means(values, width, height, kRadius);
    QImage binary(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar* out = binary.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const int low = darkest[i];
            const int high = lightest[i];
            // The background is what most of the surroundings are: when the mean is nearer the
            // darkest value, the text is the light part.
            const bool lightText = high - mean[i] > mean[i] - low;
            const int middle = (low + high) / 2;
            const bool ink = high - low >= kContrast && (lightText ? values[i] > middle : values[i] < middle);
            out[x] = ink ? 0 : 255;
        }
    }
    QImage scaled = binary;
    if (enlarge && std::max(width, height) <= kScreenSide)
        scaled = binary.scaled(width * 2, height * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage framed(scaled.width() + 2 * kBorder, scaled.height() + 2 * kBorder, QImage::Format_Grayscale8);
    framed.fill(255);
    // No resolution: the recognizer measures the enlarged text itself.
    framed.setDotsPerMeterX(0);
    framed.setDotsPerMeterY(0);
    QPainter painter(&framed);
    painter.drawImage(kBorder, kBorder, scaled);
    painter.end();
    return framed;
}

} // namespace

TextRecognizer::TextRecognizer() = default;
TextRecognizer::~TextRecognizer() {
    if (m_api)
        m_api->End();
}

QString TextRecognizer::languageFile() {
    return QDir(languageFolder()).filePath(QStringLiteral("eng.traineddata"));
}

bool TextRecognizer::ready() {
    if (m_ready)
        return *m_ready;
    m_api = std::make_unique<tesseract::TessBaseAPI>();
    const QByteArray folder = QFile::encodeName(languageFolder());
    m_ready = QFile::exists(languageFile()) &&
              m_api->Init(folder.constData(), "eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (!*m_ready)
        qCWarning(lcText) << "Text recognition is unavailable: cannot load" << languageFile();
    else
        m_api->SetPageSegMode(tesseract::PSM_AUTO);
    return *m_ready;
}

TextRecognizer::Reading TextRecognizer::read(const QImage& image, int channels) {
    Reading reading;
    std::vector<int> heights;
    m_api->SetImage(image.constBits(), image.width(), image.height(), channels, int(image.bytesPerLine()));
    const double dpi = image.dotsPerMeterX() * 0.0254;
    if (dpi >= 70 && dpi <= 2400)
        m_api->SetSourceResolution(int(dpi));
    if (m_api->Recognize(nullptr) == 0) {
        std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
        if (it) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text)
                    continue;
                const QString line = QString::fromUtf8(text.get()).trimmed();
                if (line.isEmpty())
                    continue;
                reading.lines << line;
                reading.score += double(line.size()) * double(it->Confidence(tesseract::RIL_TEXTLINE)) / 100;
                int left = 0, top = 0, right = 0, bottom = 0;
                if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    heights.push_back(bottom - top);
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    m_api->Clear();
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2),
                         heights.end());
        reading.lineHeight = heights[heights.size() / 2];
    }
    return reading;
}

QStringList TextRecognizer::lines(const QImage& source) {
    if (source.isNull() || !ready())
        return {};
    const QImage image = opaqueRgb(source);
    // Tesseract's OpenMP workers spin while they wait: on a busy machine one image took seconds
    // instead of a fraction of one. No parallel region of this thread gets more than itself.
    omp_set_max_active_levels(0);
    // The picture as it is and as prepared: each reads some pictures the other misses or garbles,
    // so the reading with more text read with confidence wins.
    Reading plain = read(image, 3);
    if (double(image.width()) * image.height() > kMaxPreparedPixels)
        return plain.lines;
    // Lines this tall or taller are read well at their size; smaller ones, or none found, are
    // enlarged when the picture is screen-sized.
    constexpr int kReadableLine = 24;
    const bool enlarge = plain.lines.isEmpty() || plain.lineHeight < kReadableLine;
    const Reading better = read(prepared(image, enlarge), 1);
    // The prepared reading must read clearly more: on a clean picture both read the same text, and
    // the picture as it is keeps its exact characters.
    constexpr double kClearlyMore = 1.25;
    return better.score > plain.score * kClearlyMore ? better.lines : plain.lines;
}

std::optional<QString> TextRecognizer::recognizeText(const QString& file, const Progress& progress) {
    QStringList texts;
    auto keep = [&](const QImage& image) {
        const QStringList found = lines(image);
        if (!found.isEmpty())
            texts << found.join(QLatin1Char('\n'));
    };
    const bool wasPdf =
        isPdfName(file) && pdfwork::renderPages(file, kMaxPdfPages, [&](int index, int count, QImage page) {
            keep(page);
            if (progress)
                progress(double(index + 1) / count);
        });
    if (!wasPdf) {
        if (auto image = imagecodec::read(file, INT_MAX))
            keep(*image);
        if (progress)
            progress(1.0);
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(kBlankLine);
}

QString TextRecognizer::textOf(const QStringList& files, const Progress& progress) {
    TextRecognizer recognizer;
    QStringList texts;
    for (qsizetype i = 0; i < files.size(); ++i) {
        Progress fileProgress;
        if (progress)
            fileProgress = [&, i](double share) { progress((double(i) + share) / double(files.size())); };
        if (auto text = recognizer.recognizeText(files[i], fileProgress))
            texts << *text;
    }
    return texts.join(kBlankLine);
}

} // namespace kivro
