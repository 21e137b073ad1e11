#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace kivro::test {

// Collects "category: message" for every line the app logs while it lives, then puts the previous
// handler back. One at a time.
class LogCapture final {
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::take); }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QMutexLocker lock(&mutex());
        lines().clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether one line holds all of `pieces`.
    bool has(const QStringList& pieces) const {
        QMutexLocker lock(&mutex());
        for (const QString& line : lines()) {
            bool all = true;
            for (const QString& piece : pieces)
                all = all && line.contains(piece);
            if (all)
                return true;
        }
        return false;
    }
    QStringList all() const {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static void take(QtMsgType, const QMessageLogContext& context, const QString& message) {
        QMutexLocker lock(&mutex());
        lines() << QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ") +
                       message;
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace kivro::test
