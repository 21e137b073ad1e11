#include "Kivro/App/CommandLine.h"

#include "Kivro/Base/ShortcutAction.h"
#include "KivroCore/Support/Version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace kivro {

namespace {
// The toolkit's own options, which it takes out of the arguments when the application starts.
const QStringList kToolkitOptionsWithValue =
    QStringLiteral(
        "platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon qwindowtitle "
        "display geometry title name session style stylesheet qmljsdebugger")
        .split(u' ');
const QStringList kToolkitSwitches = {"reverse", "widgetcount", "sync", "nograb", "dograb"};

QStringList withoutToolkitOptions(const QStringList& arguments) {
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith(u'-')) {
            out.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            out += arguments.mid(i);
            break;
        }
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const bool inlineValue = equals >= 0;
        if (inlineValue)
            name.truncate(equals);
        if (kToolkitOptionsWithValue.contains(name)) {
            if (!inlineValue)
                ++i; // its value
        } else if (!(kToolkitSwitches.contains(name) && !inlineValue)) {
            out.append(argument);
        }
    }
    return out;
}
} // namespace

CommandLine::Check CommandLine::check(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kivro: a small pet in a notch at the top of your screen, with a menu in the tray."));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
    const QCommandLineOption expand("expand", QStringLiteral("Same as --no-onboarding."));
    const QCommandLineOption noOnboarding("no-onboarding", QStringLiteral("Start without the welcome tour."));
    const QCommandLineOption verbose(
        "verbose", QStringLiteral("Also print development messages, such as the launch steps."));
    const QCommandLineOption action(
        "action",
        QStringLiteral("Run a key action in the running Kivro (started first if none runs), for a shortcut "
                       "bound in the desktop's keyboard settings. One of: %1.")
            .arg(ShortcutAction::names()),
        QStringLiteral("name"));
    parser.addOptions({help, version, expand, noOnboarding, verbose, action});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Pet-skin files (.tukskin) to add to the skin library; "
                                                "handed to the running Kivro when there is one."),
                                 QStringLiteral("[files...]"));

    const QString program =
        arguments.isEmpty() ? QStringLiteral("Kivro") : QFileInfo(arguments[0]).fileName();
    // The parser names the program after the application object's first argument, and the object
    // does not exist yet: name it from the arguments given.
    auto usage = [&] {
        QString text = parser.helpText();
        const qsizetype start = text.indexOf(u' ') + 1;
        const qsizetype end = text.indexOf(QLatin1String(" [options]"));
        if (start > 0 && end > start)
            text.replace(start, end - start, program);
        text += QStringLiteral("\nActions:\n");
        for (const ShortcutAction& a : ShortcutAction::all())
            text += QStringLiteral("  %1  %2\n").arg(a.nameText().leftJustified(10), a.titleText());
        return text;
    };

    Check out;
    if (!parser.parse(withoutToolkitOptions(arguments))) {
        out.action = Check::Action::usageError;
        out.text = program + QStringLiteral(": ") + parser.errorText() + u'\n' + usage();
        out.exitCode = 2;
        return out;
    }
    if (parser.isSet(action)) {
        const QStringList names = parser.values(action);
        QString error;
        if (names.size() > 1)
            error = QStringLiteral("give one --action at a time");
        else if (!ShortcutAction::find(names.front()))
            error = QStringLiteral("unknown action \"%1\"; the actions are: %2")
                        .arg(names.front(), ShortcutAction::names());
        if (!error.isEmpty()) {
            out.action = Check::Action::usageError;
            out.text = program + QStringLiteral(": ") + error + u'\n' + usage();
            out.exitCode = 2;
            return out;
        }
        out.shortcutAction = names.front();
    }
    if (parser.isSet(help)) {
        out.action = Check::Action::help;
        out.text = usage();
    } else if (parser.isSet(version)) {
        out.action = Check::Action::version;
        out.text = QStringLiteral("Kivro %1\n").arg(QString::fromUtf8(kVersion));
    }
    out.verbose = parser.isSet(verbose);
    return out;
}

bool CommandLine::isSkinFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.suffix().toLower() == QLatin1String("tukskin");
}

CommandLine CommandLine::parse(const QStringList& arguments, const QString& workingDirectory) {
    CommandLine out;
    const QDir base(workingDirectory);
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--expand")) {
            out.expand = true;
        } else if (argument == QLatin1String("--no-onboarding")) {
            out.noOnboarding = true;
        } else if (argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument == QLatin1String("--action") && i + 1 < arguments.size()) {
            out.action = arguments[++i];
        } else if (options && argument.startsWith(QLatin1String("--action="))) {
            out.action = argument.mid(9);
        } else if (!argument.isEmpty()) {
            // The running instance has another working folder; hand it absolute paths.
            const QString path = QDir::cleanPath(base.absoluteFilePath(argument));
            if (isSkinFile(path))
                out.files.append(path);
        }
    }
    return out;
}

} // namespace kivro
