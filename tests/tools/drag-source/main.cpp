// Usage: kivro-drag-source X Y FILE...
// Shows a 240 × 240 window at (X, Y). Pressing in it and moving starts a real drag of FILE... as
// file URLs; every URL dropped on it is printed as "dropped <url>". Prints "ready" once shown.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source final : public QWidget {
public:
    explicit Source(QList<QUrl> files) : m_files(std::move(files)) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drag-source"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_press).manhattanLength() < 8)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_files);
        drag->setMimeData(data);
        std::printf("dragging\n");
        std::fflush(stdout);
        drag->exec(Qt::CopyAction);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        for (const QUrl& url : event->mimeData()->urls())
            std::printf("dropped %s\n", url.toEncoded().constData());
        std::fflush(stdout);
        event->acceptProposedAction();
    }

private:
    QList<QUrl> m_files;
    QPoint m_press;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QList<QUrl> files;
    for (const QString& path : args.mid(3))
        files << QUrl::fromLocalFile(path);
    Source source(files);
    source.setGeometry(args[1].toInt(), args[2].toInt(), 240, 240);
    source.show();
    QTimer::singleShot(500, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
