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

#include <climits>

namespace kivro {

Q_LOGGING_CATEGORY(lcText, "com.nelu.kivro.fileactions")

namespace {

const QString kBlankLine = QStringLiteral("\n\n");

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

QStringList TextRecognizer::lines(const QImage& source) {
    QStringList result;
    if (source.isNull() || !ready())
        return result;
    const QImage image = opaqueRgb(source);
    // Tesseract's OpenMP workers spin while they wait: on a busy machine one image took seconds
    // instead of a fraction of one. No parallel region of this thread gets more than itself.
    omp_set_max_active_levels(0);
    m_api->SetImage(image.constBits(), image.width(), image.height(), 3, int(image.bytesPerLine()));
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
                if (!line.isEmpty())
                    result << line;
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    m_api->Clear();
    return result;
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
