#include "Kivro/Platform/linux/PortalScreenshot.h"

#include "Kivro/Platform/linux/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(screenshotLog, "com.nelu.kivro.screenshot")

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

DesktopScreenshot::Outcome outcomeOf(const PortalRequest::Reply& reply) {
    if (!reply.error.isEmpty())
        return reply.missing() ? DesktopScreenshot::Outcome::missing : DesktopScreenshot::Outcome::failed;
    switch (reply.response) {
    case 0:
        return DesktopScreenshot::Outcome::done;
    case 1:
        return DesktopScreenshot::Outcome::cancelled;
    default:
        return DesktopScreenshot::Outcome::failed;
    }
}

// The portal's colour: a (ddd) structure of red, green and blue from 0 to 1.
std::optional<QColor> colorOf(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(ddd)"))
        return std::nullopt;
    double channels[3] = {0, 0, 0};
    argument.beginStructure();
    argument >> channels[0] >> channels[1] >> channels[2];
    argument.endStructure();
    for (double& channel : channels) {
        if (!std::isfinite(channel))
            return std::nullopt;
        channel = std::clamp(channel, 0.0, 1.0);
    }
    return QColor::fromRgbF(static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                            static_cast<float>(channels[2]));
}
} // namespace

PortalScreenshot::PortalScreenshot(const QDBusConnection& bus, QObject* parent)
    : DesktopScreenshot(parent), m_bus(bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kInterface, QStringLiteral("version")});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!watcher->isError()) {
            setOffered(true);
            return;
        }
        const QString error = watcher->error().name();
        // A portal without the interface answers its property's read with InvalidArgs; a slow
        // start of the portal leaves the question open for the first call.
        if (PortalRequest::meansMissing(error) ||
            error == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs") ||
            error == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty"))
            setOffered(false);
    });
}

void PortalScreenshot::setOffered(bool offered) {
    if (m_offered == offered)
        return;
    m_offered = offered;
    if (!offered)
        qCInfo(screenshotLog) << "the desktop offers no screenshot portal: the screen tools are off";
    emit offeredChanged();
}

void PortalScreenshot::pickColor(QObject* context, std::function<void(const Color&)> done) {
    PortalRequest::call(m_bus, kInterface, QStringLiteral("PickColor"), {QString()}, {}, context,
                        [self = QPointer(this), done = std::move(done)](const PortalRequest::Reply& reply) {
                            Color answer{outcomeOf(reply), {}};
                            if (answer.outcome == Outcome::done) {
                                const auto color = colorOf(reply.results.value(QStringLiteral("color")));
                                if (color)
                                    answer.color = *color;
                                else
                                    answer.outcome = Outcome::failed;
                            }
                            if (answer.outcome == Outcome::missing && self)
                                self->setOffered(false);
                            else if (answer.outcome == Outcome::failed)
                                qCWarning(screenshotLog).noquote()
                                    << "the desktop's colour picker failed:" << reply.error << reply.response;
                            done(answer);
                        });
}

void PortalScreenshot::takeScreenshot(QObject* context, std::function<void(const Picture&)> done) {
    PortalRequest::call(m_bus, kInterface, QStringLiteral("Screenshot"), {QString()},
                        {{QStringLiteral("interactive"), true}}, context,
                        [self = QPointer(this), done = std::move(done)](const PortalRequest::Reply& reply) {
                            Picture answer{outcomeOf(reply), {}};
                            if (answer.outcome == Outcome::done) {
                                const QUrl uri(reply.results.value(QStringLiteral("uri")).toString());
                                answer.file = uri.isLocalFile() ? uri.toLocalFile() : QString();
                                if (answer.file.isEmpty())
                                    answer.outcome = Outcome::failed;
                            }
                            if (answer.outcome == Outcome::missing && self)
                                self->setOffered(false);
                            else if (answer.outcome == Outcome::failed)
                                qCWarning(screenshotLog).noquote()
                                    << "the desktop's screenshot failed:" << reply.error << reply.response
                                    << reply.results.value(QStringLiteral("uri")).toString();
                            done(answer);
                        });
}

namespace Platform::backend {
template <> std::unique_ptr<DesktopScreenshot> make<DesktopScreenshot>() {
    return std::make_unique<PortalScreenshot>(QDBusConnection::sessionBus());
}
} // namespace Platform::backend

} // namespace kivro
