#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

namespace kivro {

// Starts a program that is left to run by itself: nothing reads its output, and its process object
// goes when it ends or cannot start, with `owner` at the latest. `input`, when given, is written to
// its standard input, which is then closed; otherwise it reads from /dev/null.
void runDetached(QObject* owner, const QString& program, const QStringList& arguments,
                 const std::optional<QByteArray>& input = std::nullopt,
                 const std::optional<QProcessEnvironment>& environment = std::nullopt);

// Starts an app the user asked for (a settings panel, another program's window): it is the user's
// from then on and outlives Kivro. Its input and output go nowhere. False when it cannot start.
bool launchApp(const QString& program, const QStringList& arguments);

} // namespace kivro
