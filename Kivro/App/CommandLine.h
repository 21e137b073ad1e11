#pragma once

#include <QString>
#include <QStringList>

namespace kivro {

// What the app reads from its arguments: the two switches, each matched against whole arguments
// exactly, the key action to run, and the pet-skin files handed to it (by the desktop's file manager through
// the .desktop entry). Everything else is ignored.
struct CommandLine {
    bool expand = false;
    bool noOnboarding = false;
    // "--action <name>": the key action to run, in the running Kivro when there is one.
    QString action;
    // Absolute paths of existing files whose extension, lower-cased, is "tukskin", in order.
    QStringList files;

    // `arguments` as the program got them, the program itself first; relative paths are taken
    // from `workingDirectory`.
    static CommandLine parse(const QStringList& arguments, const QString& workingDirectory);

    // Either switch keeps the welcome tour closed.
    bool skipsWelcomeTour() const { return expand || noOnboarding; }

    // True for an existing regular file with the extension "tukskin" in any letter case.
    static bool isSkinFile(const QString& path);

    // What the program does with its arguments before it needs a display: run, or print help,
    // the version or a usage error and end with `exitCode`.
    struct Check {
        enum class Action { run, help, version, usageError };
        Action action = Action::run;
        // The help or version text for standard output, or the error and usage for standard error.
        QString text;
        int exitCode = 0;
        // "--verbose": every development message of the app is shown.
        bool verbose = false;
        // "--action <name>", a known action's name.
        QString shortcutAction;
    };
    // `arguments` as the program got them, the toolkit's own options (-platform, -display, ...)
    // still among them: those are accepted and left for the toolkit.
    static Check check(const QStringList& arguments);
};

} // namespace kivro
