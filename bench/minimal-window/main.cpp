// The smallest Qt Widgets program that maps one window: the reference the start benchmark measures
// the app against. Like the app, it answers --version before making the application object.
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("bench-minimal-window 1\n", stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bench-minimal-window"));
    window.resize(200, 40);
    window.show();
    return QApplication::exec();
}
