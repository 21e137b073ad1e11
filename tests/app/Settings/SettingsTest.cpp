#include "Kivro/Settings/Settings.h"

#include "TestEnv.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kivro;

TEST(Settings, EmitsOneChangePerAlteringWrite) {
    Settings settings(test::testHome() / "settings.json");
    QSignalSpy spy(&settings, &Settings::changed);
    settings.setBool("notchEnabled", false);
    settings.setBool("notchEnabled", false); // equal: silent
    settings.setString("petName", "Pip");
    settings.setData("petGenome", QByteArray("\x01\x02", 2));
    settings.setData("petGenome", QByteArray("\x01\x02", 2));
    settings.remove("petName");
    settings.remove("petName");
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(0).toString(), "notchEnabled");
    EXPECT_EQ(spy.at(3).at(0).toString(), "petName");
    EXPECT_FALSE(settings.boolValue("notchEnabled", true));
    EXPECT_EQ(settings.stringValue("petName", "Tuk"), "Tuk");
}
