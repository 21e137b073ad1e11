#include "Kivro/Platform/linux/AccessibilityModule.h"

#include "Kivro/Platform/FeatureModule.h"

#include <QTimer>

namespace kivro {

namespace {

// Without the module the bus is out of reach: every read gives nothing, as without the bus.
class NoAccessibility final : public Accessibility {
public:
    bool isAvailable() override { return false; }
    std::optional<FieldRead> readFocusedField(const FieldQuery&) override { return std::nullopt; }
    void write(std::shared_ptr<const AccessibleHandle>, std::string, Placement,
               std::function<void(WriteResult)> done, double) override {
        QTimer::singleShot(0, this, [done] { done(WriteResult::failed); });
    }
    void focusOf(std::shared_ptr<const AccessibleHandle>, std::function<void(Focus)> done, double) override {
        QTimer::singleShot(0, this, [done] { done(Focus::unknown); });
    }
    std::optional<WindowSnapshot> focusedWindow(std::int64_t,
                                                const AccessibilityWalkRules::Options&) override {
        return std::nullopt;
    }
    void watchWindowEvents(std::int64_t) override {}
};

} // namespace

namespace Platform::backend {
template <> std::unique_ptr<Accessibility> make<Accessibility>() {
    if (auto* module =
            FeatureModule::get<AccessibilityModule>(QString::fromLatin1(AccessibilityModule::kModule)))
        return module->make();
    return std::make_unique<NoAccessibility>();
}
} // namespace Platform::backend

} // namespace kivro
