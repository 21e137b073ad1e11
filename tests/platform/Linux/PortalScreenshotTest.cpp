#include "Kivro/Platform/linux/PortalScreenshot.h"

#include "ShortcutsPortal.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace kivro;
using namespace kivro::test;
using Outcome = DesktopScreenshot::Outcome;

namespace {
// The answer to one request, `ask(context, done)`, once it came.
template <class Answer, class Ask> std::optional<Answer> answerOf(Ask ask) {
    std::optional<Answer> answer;
    QObject context;
    ask(&context, [&](const Answer& given) { answer = given; });
    static_cast<void>(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    return answer;
}

std::optional<DesktopScreenshot::Color> pickNow(DesktopScreenshot& screenshot) {
    return answerOf<DesktopScreenshot::Color>(
        [&](QObject* context, auto done) { screenshot.pickColor(context, std::move(done)); });
}

std::optional<DesktopScreenshot::Picture> takeNow(DesktopScreenshot& screenshot) {
    return answerOf<DesktopScreenshot::Picture>(
        [&](QObject* context, auto done) { screenshot.takeScreenshot(context, std::move(done)); });
}

std::optional<bool> offeredOnceAnswered(const DesktopScreenshot& screenshot) {
    static_cast<void>(QTest::qWaitFor([&] { return screenshot.offered().has_value(); }, 10000));
    return screenshot.offered();
}
} // namespace

TEST(PortalScreenshot, TheDesktopsColourAndPictureComeThroughItsRequests) {
    PrivateBus bus("portal-screenshot");
    ShortcutsPortal portal(bus, {"--color", "0.2,0.4,1"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    PortalScreenshot screenshot(bus.connection());
    EXPECT_EQ(offeredOnceAnswered(screenshot), true);

    const auto color = pickNow(screenshot);
    ASSERT_TRUE(color) << portal.errors().toStdString();
    EXPECT_EQ(color->outcome, Outcome::done);
    EXPECT_EQ(color->color.toRgb(), QColor(51, 102, 255));

    const auto picture = takeNow(screenshot);
    ASSERT_TRUE(picture) << portal.errors().toStdString();
    ASSERT_EQ(picture->outcome, Outcome::done);
    EXPECT_EQ(picture->file, portal.control("Pictures").toString());
    const QImage image(picture->file);
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_EQ(image.pixelColor(10, 10), QColor("#3366CC"));
    // The user picks the area in the desktop's own tool.
    EXPECT_EQ(portal.control("ScreenshotOptions").toString(), "{\"interactive\": true}");
}

TEST(PortalScreenshot, ACancelAFailureAndAMissingServiceAreToldApart) {
    const struct {
        const char* name;
        QStringList options;
        bool withPortal;
        Outcome outcome;
        std::optional<bool> offered;
    } desktops[] = {
        {"cancelled", {"--screenshot-response", "1"}, true, Outcome::cancelled, true},
        {"failed", {"--screenshot-response", "2"}, true, Outcome::failed, true},
        {"a portal without the screenshot service", {"--without-screenshot"}, true, Outcome::missing, false},
        {"no portal at all", {}, false, Outcome::missing, false},
    };
    for (const auto& d : desktops) {
        SCOPED_TRACE(d.name);
        PrivateBus bus(QStringLiteral("portal-screenshot-") + QString::number(&d - desktops));
        std::optional<ShortcutsPortal> portal;
        if (d.withPortal) {
            portal.emplace(bus, d.options);
            ASSERT_TRUE(portal->ready()) << portal->errors().toStdString();
        }
        PortalScreenshot screenshot(bus.connection());
        QSignalSpy offeredChanged(&screenshot, &DesktopScreenshot::offeredChanged);
        EXPECT_EQ(offeredOnceAnswered(screenshot), d.offered);
        const auto color = pickNow(screenshot);
        ASSERT_TRUE(color);
        EXPECT_EQ(color->outcome, d.outcome);
        const auto picture = takeNow(screenshot);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->outcome, d.outcome);
        EXPECT_TRUE(picture->file.isEmpty());
        EXPECT_EQ(screenshot.offered(), d.offered);
        EXPECT_EQ(offeredChanged.count(), 1);
    }
}
