#pragma once

// Fixture files for the media action tests, made here with the command-line tools the test set
// installs (ImageMagick, ExifTool, FFmpeg, Poppler's tools, qpdf).

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kivro::test::media {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun run(const QString& program, const QStringList& args, int timeoutMs = 120'000) {
    QProcess process;
    process.start(program, args);
    ToolRun result;
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = program + QStringLiteral(" did not run");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return result;
}

// Runs a fixture-making command and fails the test when it fails.
inline void make(const QString& program, const QStringList& args) {
    const ToolRun result = run(program, args);
    ASSERT_EQ(result.exitCode, 0) << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                                  << result.err.toStdString();
}

inline QString path(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// "4000x3000" and the like, from ImageMagick's identify.
inline QString dimensions(const QString& file) {
    return run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), file + "[0]"})
        .out;
}

// A copy of `source` holding only its first `share` of bytes.
inline QString truncatedCopy(const QString& source, const QString& target, double share) {
    QFile in(source);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    QFile out(target);
    out.open(QIODevice::WriteOnly);
    out.write(bytes.left(qsizetype(bytes.size() * share)));
    return target;
}

// A PDF with one page of `text` per entry (an empty entry is a blank page), US Letter.
inline void textPdf(const QString& file, const QStringList& pages, QSizeF pagePoints = {612, 792}) {
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(28);
    painter.setFont(font);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(72, 144), pages[i]);
    }
}

// An image of black `text` on white.
inline void textImage(const QString& file, const QString& text) {
    QImage image(900, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(30, 105), text);
    painter.end();
    image.save(file);
}

} // namespace kivro::test::media
