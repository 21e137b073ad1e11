#pragma once

#include <QString>
#include <QStringList>

namespace kivro {

// What the app reads from its arguments: the two switches, each matched against whole arguments
// exactly, and the pet-skin files handed to it (by the desktop's file manager through the
// .desktop entry). Everything else is ignored.
struct CommandLine {
    bool expand = false;
    bool noOnboarding = false;
    // Absolute paths of existing files whose extension, lower-cased, is "tukskin", in order.
    QStringList files;

    // `arguments` as the program got them, the program itself first; relative paths are taken
    // from `workingDirectory`.
    static CommandLine parse(const QStringList& arguments, const QString& workingDirectory);

    // Either switch keeps the welcome tour closed.
    bool skipsWelcomeTour() const { return expand || noOnboarding; }

    // True for an existing regular file with the extension "tukskin" in any letter case.
    static bool isSkinFile(const QString& path);
};

} // namespace kivro
