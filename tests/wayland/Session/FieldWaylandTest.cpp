// Writing into a native Wayland app's field: X11 neither sees its window nor sends it keys, so the
// text goes through the accessibility bus.
#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/FrontApp.h"

#include "NativeWaylandApp.h"
#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

TEST(FieldInWayland, ANativeWaylandFieldInFrontIsReadAndWrittenThroughAccessibility) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    const QString dump = QString::fromStdString((test::makeTempDir("fixture") / "fields.json").string());
    QProcess notes;
    notes.setProcessEnvironment(test::nativeWaylandEnvironment());
    notes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    notes.start(KIVRO_A11Y_FIXTURE, {"--focus", "field", "--fill", "field=Dear Odile,", "--dump", dump});
    ASSERT_TRUE(notes.waitForStarted());

    std::optional<FieldIO::Target> target;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto app = Platform::frontApp().current();
            if (!app || app->pid != notes.processId())
                return false;
            target = FieldIO::capture();
            return target.has_value();
        },
        15000));
    ASSERT_TRUE(target->app);
    EXPECT_TRUE(target->app->nativeWayland);
    EXPECT_EQ(target->app->window, 0u);
    EXPECT_EQ(target->snapshot.value, "Dear Odile,");

    std::optional<FieldIO::Outcome> outcome;
    PasteQueue queue;
    FieldIO::insert([&] -> PasteQueue& { return queue; }, " the ferry leaves at seven.", *target,
                    FieldIO::Placement::selectionOrCaret, [&](FieldIO::Outcome o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, FieldIO::Outcome::written);
    const auto field = [&] {
        QFile file(dump);
        return file.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(file.readAll()).object().value("field").toString()
                   : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return field() == "Dear Odile, the ferry leaves at seven."; }, 5000))
        << field().toStdString();
    notes.kill();
    notes.waitForFinished(5000);
}
