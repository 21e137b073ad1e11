// clip-offer [--hang] [--answer-after MS] TYPE=DATA... : DATA is the bytes themselves, or @PATH for
// a file's bytes. Prints "ready" once it owns the clipboard and serves it until another program
// takes it; with --answer-after each request is answered MS ms late, as a busy app answers. With
// --window it shows a small window and copies at the first key pressed in it, as a user copies in
// a native Wayland app: the compositor lets only the app that has just had input set the clipboard.
#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRasterWindow>
#include <QThread>

#include <xcb/xcb.h>

#include <functional>

#include <cstdio>
#include <unistd.h>

namespace {
class LateAnswers final : public QAbstractNativeEventFilter {
public:
    explicit LateAnswers(int ms) : m_ms(ms) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_SELECTION_REQUEST)
            QThread::msleep(static_cast<unsigned long>(m_ms));
        return false;
    }

private:
    int m_ms;
};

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
    int lateMs = 0;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--answer-after"));
        at >= 0 && at + 1 < arguments.size()) {
        lateMs = arguments.at(at + 1).toInt();
        arguments.remove(at, 2);
    }
    LateAnswers late(lateMs);
    if (lateMs > 0)
        app.installNativeEventFilter(&late);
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
