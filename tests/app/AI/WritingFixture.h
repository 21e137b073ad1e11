#pragma once

#include "AIClientFixture.h"

#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/fake/FakeAccessibility.h"
#include "Kivro/Platform/fake/FakeClipboardOwner.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeFrontApp.h"
#include "Kivro/Platform/fake/FakeKeySender.h"
#include "Kivro/Platform/fake/FakeWindowSystem.h"
#include "KivroCore/Mascot/MascotSignal.h"

#include <memory>
#include <string>
#include <vector>

namespace kivro::test {

// A registered client on the stand-in service, and a focused field of another app held by the
// fake accessibility bus: what the writing features read and write, and the notch message and
// paste queue they are handed.
class WritingFixture : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        auto ax = std::make_unique<FakeAccessibility>();
        auto front = std::make_unique<FakeFrontApp>();
        auto windows = std::make_unique<FakeWindowSystem>();
        ax_ = ax.get();
        front_ = front.get();
        Platform::setClock(std::make_unique<FakeClock>());
        Platform::setKeySender(std::make_unique<FakeKeySender>());
        Platform::setClipboardOwner(std::make_unique<FakeClipboardOwner>());
        Platform::setAccessibility(std::move(ax));
        Platform::setFrontApp(std::move(front));
        Platform::setWindowSystem(std::move(windows));
    }

    void TearDown() override {
        pasteQueue.finishNow();
        AIClientFixture::TearDown();
    }

    FieldIO::Queue pastes() {
        return [this]() -> PasteQueue& { return pasteQueue; };
    }

    // Puts the caret in a field of `appId` holding `value`, with `selection` selected.
    void focusField(const std::string& value, const std::string& selection = {},
                    const std::string& appId = "org.gnome.TextEditor") {
        auto element = std::make_shared<FakeAccessibility::Field>();
        element->value = value;
        field = element.get();
        Accessibility::FieldRead read;
        read.element = element;
        read.role = "AXTextArea";
        read.value = value;
        read.valueSettable = true;
        read.selection = selection;
        read.windowTitle = "notes.txt";
        ax_->focusedField = read;
        front_->setApp(RunningApp{7, 4242, appId, "Text Editor", "/usr/bin/editor", false});
    }

    void noField() { ax_->focusedField.reset(); }

    void answer(const std::string& path, const std::vector<std::string>& pieces) {
        std::vector<std::string> events;
        for (const auto& p : pieces)
            events.push_back(delta(p));
        events.push_back(doneEvent());
        server.script(path, FakeAIServer::Answer::events(std::move(events)));
    }

    QString hudLabel() const {
        const auto& current = hud.current();
        return current && current->label ? *current->label : QString();
    }
    QString hudSymbol() const {
        const auto& current = hud.current();
        return current ? current->symbol : QString();
    }

    // The pet signals heard, as text: "busy", "idle", "happy".
    static QString describe(const MascotSignal& signal) {
        switch (signal.kind()) {
        case MascotSignal::Kind::assistantBusy:
            return signal.flag() ? QStringLiteral("busy") : QStringLiteral("idle");
        case MascotSignal::Kind::pluggedIn:
            return QStringLiteral("happy");
        default:
            return QStringLiteral("other");
        }
    }

    std::vector<nlohmann::json> bodies(const std::string& path) const { return server.bodies(path); }

    HUDModel hud;
    PasteQueue pasteQueue;
    FakeAccessibility* ax_ = nullptr;
    FakeFrontApp* front_ = nullptr;
    FakeAccessibility::Field* field = nullptr;
    QStringList pet;
};

} // namespace kivro::test
