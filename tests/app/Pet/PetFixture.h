#pragma once

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeInputIdle.h"
#include "Kivro/Platform/fake/FakeKeyPresses.h"
#include "Kivro/Platform/fake/FakeMotion.h"
#include "Kivro/Platform/fake/FakePowerSource.h"
#include "Kivro/Platform/fake/FakeTrust.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivro::test {

// The pet's desktop replaced by fakes: a clock moved by hand (its date starts on 15 June 2026 at
// noon UTC), idle time, battery, key presses, motion and trust.
class PetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto c = std::make_unique<FakeClock>();
        auto i = std::make_unique<FakeInputIdle>();
        auto p = std::make_unique<FakePowerSource>();
        auto k = std::make_unique<FakeKeyPresses>();
        auto m = std::make_unique<FakeMotion>();
        auto t = std::make_unique<FakeTrust>();
        clock = c.get();
        idle = i.get();
        power = p.get();
        keys = k.get();
        motion = m.get();
        trust = t.get();
        Platform::setClock(std::move(c));
        Platform::setInputIdle(std::move(i));
        Platform::setPowerSource(std::move(p));
        Platform::setKeyPresses(std::move(k));
        Platform::setMotion(std::move(m));
        Platform::setTrust(std::move(t));
    }

    // Sets the date to a day of 2026 at noon UTC.
    void setDay(int month, int day) {
        const auto date = Calendar("UTC").date(2026, month, day, 12);
        clock->setDate(dates::referenceSeconds(*date));
    }
    std::optional<HUDModel::HUD> hud() const { return hudModel.current(); }

    FakeClock* clock = nullptr;
    FakeInputIdle* idle = nullptr;
    FakePowerSource* power = nullptr;
    FakeKeyPresses* keys = nullptr;
    FakeMotion* motion = nullptr;
    FakeTrust* trust = nullptr;
    HUDModel hudModel;
    Settings settings{testHome() / "settings.json"};
};

} // namespace kivro::test
