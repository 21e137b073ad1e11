#include "Kivro/Platform/linux/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace kivro {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
} // namespace

bool PortalRequest::meansMissing(const QString& error) {
    return error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
           error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
           error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
}

PortalRequest::PortalRequest(const QDBusConnection& bus, QObject* context, Answered answered)
    : QObject(context), m_bus(bus), m_answered(std::move(answered)) {}

void PortalRequest::call(const QDBusConnection& bus, const QString& interface, const QString& method,
                         QVariantList arguments, QVariantMap options, QObject* context, Answered answered) {
    static int tokens = 0;
    // Apart from the shortcut service's tokens on the same connection.
    const QString token = QStringLiteral("kivrorequest%1").arg(++tokens);
    auto* request = new PortalRequest(bus, context, std::move(answered));
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    request->m_path = QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token);
    request->m_bus.connect(QString(), request->m_path, kRequest, QStringLiteral("Response"), request,
                           SLOT(response(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(request->m_bus.asyncCall(message), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        if (watcher->isError())
            request->finish({2, {}, watcher->error().name()});
    });
}

void PortalRequest::response(uint response, const QVariantMap& results) {
    finish({response, results, QString()});
}

void PortalRequest::finish(const Reply& reply) {
    if (m_finished)
        return;
    m_finished = true;
    m_bus.disconnect(QString(), m_path, kRequest, QStringLiteral("Response"), this,
                     SLOT(response(uint, QVariantMap)));
    deleteLater();
    m_answered(reply);
}

} // namespace kivro
