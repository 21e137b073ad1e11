// What Kivro offers on a Wayland seat and how it reads another app's offer: other apps ask for text
// by its UTF-8 names and for images as PNG, never by Qt's in-process stand-ins.
#include "Kivro/Platform/linux/DataControlClipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kivro;

namespace {
std::optional<QByteArray> offered(const WaylandDataControl::Offer& offer, const QByteArray& type) {
    for (const auto& [t, bytes] : offer)
        if (t == type)
            return bytes;
    return std::nullopt;
}
} // namespace

TEST(DataControlOffer, TextImagesAndMarkersAreOfferedUnderTheNamesAppsAskFor) {
    QMimeData text;
    text.setText(QStringLiteral("Café ✓"));
    text.setData("x-kde-passwordManagerHint", "secret");
    const auto textOffer = DataControlClipboard::offerOf(text);
    for (const QByteArray type : {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING"})
        EXPECT_EQ(offered(textOffer, type), QStringLiteral("Café ✓").toUtf8()) << type.constData();
    EXPECT_EQ(offered(textOffer, "x-kde-passwordManagerHint"), QByteArray("secret"));

    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QMimeData picture;
    picture.setImageData(image);
    const auto imageOffer = DataControlClipboard::offerOf(picture);
    ASSERT_EQ(imageOffer.size(), 1u) << "Qt's own image type means nothing to another app";
    EXPECT_EQ(imageOffer[0].first, "image/png");
    EXPECT_EQ(QImage::fromData(imageOffer[0].second, "PNG").convertToFormat(QImage::Format_ARGB32), image);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a b.txt")});
    EXPECT_EQ(offered(DataControlClipboard::offerOf(files), "text/uri-list"),
              QByteArray("file:///tmp/a%20b.txt\r\n"));
}

TEST(DataControlOffer, PlainTextIsReadFromItsUtf8FormFirst) {
    const struct {
        QStringList types;
        const char* read;
        bool listed; // "text/plain" among the formats
    } cases[] = {
        {{"text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}, "text/plain;charset=utf-8", true},
        {{"UTF8_STRING", "STRING"}, "UTF8_STRING", true},
        {{"text/plain"}, "text/plain", true},
        {{"text/html"}, "text/plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types.join(' ').toStdString());
        EXPECT_EQ(DataControlClipboard::typeFor("text/plain", c.types), c.read);
        EXPECT_EQ(DataControlClipboard::formatsOf(c.types).contains("text/plain"), c.listed);
        EXPECT_EQ(DataControlClipboard::typeFor("image/png", c.types), "image/png");
    }
}
