#pragma once

#include "Kivro/Platform/DesktopScreenshot.h"

#include <QDBusConnection>

namespace kivro {

// The desktop portal's Screenshot service: PickColor for a colour, an interactive Screenshot for a
// picture (the desktop's own tool lets the user choose the area). Whether the portal offers it is
// asked once, without waiting, when the object is made.
class PortalScreenshot final : public DesktopScreenshot {
    Q_OBJECT
public:
    explicit PortalScreenshot(const QDBusConnection& bus, QObject* parent = nullptr);

    void pickColor(QObject* context, std::function<void(const Color&)> done) override;
    void takeScreenshot(QObject* context, std::function<void(const Picture&)> done) override;
    std::optional<bool> offered() const override { return m_offered; }

private:
    void setOffered(bool offered);

    QDBusConnection m_bus;
    std::optional<bool> m_offered;
};

} // namespace kivro
