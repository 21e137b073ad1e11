// clip-offer [--hang] TYPE=DATA... : DATA is the bytes themselves, or @PATH for a file's bytes.
// Prints "ready" once it owns the clipboard and serves it until another program takes it. With
// --window it shows a small window and copies at the first key pressed in it, as a user copies in
// a native Wayland app: the compositor lets only the app that has just had input set the clipboard.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRasterWindow>

#include <functional>

#include <cstdio>
#include <unistd.h>

namespace {
class CopyWindow final : public QRasterWindow {
public:
    std::function<void()> copy;

protected:
    void keyPressEvent(QKeyEvent*) override {
        if (copy)
            std::exchange(copy, nullptr)();
    }
};
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool hang = arguments.removeAll(QStringLiteral("--hang")) > 0;
    const bool window = arguments.removeAll(QStringLiteral("--window")) > 0;
    auto* offer = new QMimeData;
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            std::fprintf(stderr, "clip-offer: expected TYPE=DATA, got %s\n", qPrintable(argument));
            return 2;
        }
        const QString type = argument.left(equals);
        const QString value = argument.mid(equals + 1);
        QByteArray bytes = value.toUtf8();
        if (value.startsWith(QLatin1Char('@'))) {
            QFile file(value.mid(1));
            if (!file.open(QIODevice::ReadOnly))
                return 2;
            bytes = file.readAll();
        }
        offer->setData(type, bytes);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto copy = [&] {
        clipboard->setMimeData(offer, QClipboard::Clipboard);
        QObject::connect(clipboard, &QClipboard::changed, &app, [&](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
                app.quit();
        });
        std::printf("ready\n");
        std::fflush(stdout);
    };
    CopyWindow front;
    if (window) {
        front.copy = copy;
        front.resize(200, 100);
        front.show();
        return app.exec();
    }
    copy();
    if (hang) {
        for (;;)
            ::pause();
    }
    return app.exec();
}
