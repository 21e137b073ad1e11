#include "Kivro/Base/ShortTime.h"

#include <QLocale>
#include <QRegularExpression>

namespace kivro {

QString shortTime(QTime time) {
    // Some locales' short style still shows seconds (the C locale's is "HH:mm:ss"): a meeting's
    // time never needs them.
    static const QRegularExpression seconds(QStringLiteral("[^Hhmaps]*s+"));
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return QLocale::system().toString(time, format.trimmed());
}

} // namespace kivro
