#include "Kivro/Shelf/MediaModule/CutOut.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace kivro::cutout {

namespace {

const QString kNoSubject = QStringLiteral("No subject found");

// Below this spread of colour (0 to 255 per channel) a picture is one flat ground.
constexpr double kFlatSpread = 2.0;
// Subject and ground whose mean colours lie closer than this are one and the same.
constexpr double kSameColour = 6.0;

cv::Mat seedMask(cv::Size size) {
    cv::Mat mask(size, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    const int insetX = size.width / 5, insetY = size.height / 5;
    mask(
        cv::Rect(insetX, insetY, std::max(1, size.width - 2 * insetX), std::max(1, size.height - 2 * insetY)))
        .setTo(cv::GC_PR_FGD);
    // The outermost pixels anchor the ground's colours.
    cv::rectangle(mask, cv::Rect(0, 0, size.width, size.height), cv::Scalar(cv::GC_BGD), 1);
    return mask;
}

} // namespace

std::expected<QImage, QString> subjectOf(const QImage& image) {
    if (image.isNull())
        return std::unexpected(QStringLiteral("Couldn't read the image"));
    if (image.width() < 8 || image.height() < 8)
        return std::unexpected(kNoSubject);

    QImage working = image.convertToFormat(QImage::Format_RGB888);
    if (std::max(working.width(), working.height()) > kWorkingPixels)
        working =
            working.scaled(kWorkingPixels, kWorkingPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const cv::Mat pixels(working.height(), working.width(), CV_8UC3, const_cast<uchar*>(working.constBits()),
                         std::size_t(working.bytesPerLine()));

    cv::Scalar mean, spread;
    cv::meanStdDev(pixels, mean, spread);
    if (std::max({spread[0], spread[1], spread[2]}) < kFlatSpread)
        return std::unexpected(kNoSubject);

    cv::Mat mask = seedMask(pixels.size());
    cv::Mat backgroundModel, foregroundModel;
    try {
        cv::grabCut(pixels, mask, cv::Rect(), backgroundModel, foregroundModel, 5, cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception&) {
        return std::unexpected(kNoSubject);
    }
    cv::Mat subject = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    const int subjectPixels = cv::countNonZero(subject);
    if (subjectPixels == 0 || subjectPixels == int(subject.total()))
        return std::unexpected(kNoSubject);
    const cv::Scalar subjectMean = cv::mean(pixels, subject);
    const cv::Scalar groundMean = cv::mean(pixels, ~subject);
    if (cv::norm(subjectMean - groundMean) < kSameColour)
        return std::unexpected(kNoSubject);

    cv::Mat alpha;
    cv::resize(subject, alpha, cv::Size(image.width(), image.height()), 0, 0, cv::INTER_LINEAR);
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* a = alpha.ptr<uchar>(y);
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), std::min<int>(qAlpha(row[x]), a[x]));
    }
    return out;
}

} // namespace kivro::cutout
