#include "Kivro/Base/DetachedRun.h"

#include <QProcess>

namespace kivro {

void runDetached(QObject* owner, const QString& program, const QStringList& arguments,
                 const std::optional<QByteArray>& input,
                 const std::optional<QProcessEnvironment>& environment) {
    auto* process = new QProcess(owner);
    if (environment)
        process->setProcessEnvironment(*environment);
    if (!input)
        process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(program, arguments);
    if (input) {
        process->write(*input);
        process->closeWriteChannel();
    }
}

bool launchApp(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace kivro
