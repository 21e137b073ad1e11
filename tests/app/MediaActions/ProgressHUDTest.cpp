#include "Kivro/Shelf/ProgressHUD.h"

#include <QTest>
#include <gtest/gtest.h>

#include <thread>

using namespace kivro;

namespace {

const HUDModel::HUD kReading{"text.viewfinder", std::nullopt, QString("Reading…"), std::nullopt};

} // namespace

TEST(ProgressHUDTest, ReportsFromAWorkerSetTheLevelAtMostFourTimesASecond) {
    HUDModel model;
    model.show(kReading, 30);
    ProgressHUD progress(kReading, 30, model);
    std::thread worker([&] {
        for (int i = 1; i <= 100; ++i)
            progress.report(i / 100.0);
    });
    worker.join();
    QTRY_VERIFY(model.current() && model.current()->value);
    EXPECT_DOUBLE_EQ(*model.current()->value, 0.01)
        << "the later reports came within the same quarter second";
    EXPECT_EQ(model.current()->label, "Reading…");

    QTest::qWait(int(ProgressHUD::kInterval.count()) + 50);
    progress.report(0.5);
    QTRY_COMPARE(*model.current()->value, 0.5);
}

TEST(ProgressHUDTest, KeepsItsMessageUpButLeavesANewerOneAlone) {
    HUDModel model;
    ProgressHUD progress(kReading, 30, model);
    // The first message ran out: progress puts it back.
    progress.report(0.2);
    QTRY_VERIFY(model.current().has_value());
    EXPECT_EQ(model.current()->label, "Reading…");

    model.show({"checkmark.circle.fill", std::nullopt, QString("Done"), std::nullopt}, 2);
    QTest::qWait(int(ProgressHUD::kInterval.count()) + 50);
    progress.report(0.9);
    QTest::qWait(50);
    EXPECT_EQ(model.current()->label, "Done");
}
