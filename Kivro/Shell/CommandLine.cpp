#include "Kivro/Shell/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace kivro {

bool CommandLine::isSkinFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.suffix().toLower() == QLatin1String("tukskin");
}

CommandLine CommandLine::parse(const QStringList& arguments, const QString& workingDirectory) {
    CommandLine out;
    const QDir base(workingDirectory);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--expand")) {
            out.expand = true;
        } else if (argument == QLatin1String("--no-onboarding")) {
            out.noOnboarding = true;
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
