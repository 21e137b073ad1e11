#pragma once

#include <QString>
#include <QTime>

namespace kivro {

// A time in the locale's short style, without seconds: "10:00", "10:00 AM".
QString shortTime(QTime time);

} // namespace kivro
