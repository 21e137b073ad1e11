#pragma once

#include "Kivro/Platform/Accessibility.h"

#include <QTimer>

#include <map>
#include <vector>

namespace kivro {

// Fields held in memory. A write applies `writeEffect` (default: the text lands as given) and
// answers on the next event-loop turn, as the real backend does.
class FakeAccessibility final : public Accessibility {
    Q_OBJECT
public:
    struct Field final : AccessibleHandle {
        std::string value;
        Focus focus = Focus::focused;
    };

    bool available = true;
    std::optional<FieldRead> focusedField;
    std::vector<FieldQuery> queries;
    std::vector<std::pair<std::string, Placement>> writes;
    // What a write does to the field; the default puts the text in.
    std::function<WriteResult(Field&, const std::string&, Placement)> writeEffect;
    std::map<std::int64_t, WindowSnapshot> windows;
    std::int64_t watched = 0;

    bool isAvailable() override { return available; }
    std::optional<FieldRead> readFocusedField(const FieldQuery& query) override {
        queries.push_back(query);
        return focusedField;
    }
    void write(std::shared_ptr<const AccessibleHandle> element, std::string text, Placement placement,
               std::function<void(WriteResult)> done, double) override {
        writes.emplace_back(text, placement);
        auto* field = const_cast<Field*>(dynamic_cast<const Field*>(element.get()));
        WriteResult result = WriteResult::failed;
        if (field) {
            if (writeEffect) {
                result = writeEffect(*field, text, placement);
            } else {
                field->value = placement == Placement::wholeField ? text : field->value + text;
                result = WriteResult::verified;
            }
        }
        QTimer::singleShot(0, this, [done, result] { done(result); });
    }
    void focusOf(std::shared_ptr<const AccessibleHandle> element, std::function<void(Focus)> done,
                 double) override {
        auto* field = dynamic_cast<const Field*>(element.get());
        const Focus focus = field ? field->focus : Focus::unknown;
        QTimer::singleShot(0, this, [done, focus] { done(focus); });
    }
    std::optional<WindowSnapshot> focusedWindow(std::int64_t pid,
                                                const AccessibilityWalkRules::Options&) override {
        if (auto it = windows.find(pid); it != windows.end())
            return it->second;
        return std::nullopt;
    }
    void watchWindowEvents(std::int64_t pid) override { watched = pid; }
    std::optional<ActiveWindow> activeWindow() override { return active; }
    void lookForActiveWindow() override { ++lookedForActive; }

    std::optional<ActiveWindow> active;
    int lookedForActive = 0;
};

} // namespace kivro
