#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace kivro {

// One call to the desktop portal whose answer comes later as its Request object's Response signal
// (a consent dialog may stand between). The Response is listened for before the call is made, so
// no answer is missed; the answer is dropped when `context` has gone away.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    struct Reply {
        uint response = 2; // 0 done, 1 cancelled by the user, 2 otherwise ended
        QVariantMap results;
        QString error; // the D-Bus error's name when the call itself failed

        // Whether the call failed for want of the portal or of this part of it, rather than in it.
        bool missing() const { return meansMissing(error); }
    };
    using Answered = std::function<void(const Reply&)>;

    // Whether a D-Bus error's name says the bus has no such portal, interface or method.
    static bool meansMissing(const QString& error);

    // Calls `method` of the portal's `interface` with `arguments` and then `options`, which gets the
    // request's handle token.
    static void call(const QDBusConnection& bus, const QString& interface, const QString& method,
                     QVariantList arguments, QVariantMap options, QObject* context, Answered answered);

private slots:
    void response(uint response, const QVariantMap& results);

private:
    PortalRequest(const QDBusConnection& bus, QObject* context, Answered answered);
    void finish(const Reply& reply);

    QDBusConnection m_bus;
    QString m_path;
    Answered m_answered;
    bool m_finished = false;
};

} // namespace kivro
