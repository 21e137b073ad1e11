// Options:
//   --focus NAME            field, password, search or area gets the keyboard focus
//   --fill NAME=TEXT        starts a field with TEXT (repeatable)
//   --wm-class NAME         poses as another app: WM_CLASS NAME/NAME
//   --select NAME=FROM,LEN  selects LEN characters from FROM in a field
//   --reformat              the field shows what it receives in upper case
//   --typed-only            the field keeps only what is typed or pasted: text set through
//                           accessibility is undone, as in a web page's field
//   --hang-when PATH        the GUI thread stops answering for good once PATH exists (the dump says
//                           "hung" first), for 20 s
//   --focus-when NAME,PATH  moves the focus to NAME, from another field if it has it, each time
//                           PATH is made (it is then removed)
//   --dump PATH             writes every field's text (and the last paste chord) to PATH as JSON
//   --offer-clipboard DIR   puts text, HTML and PNG on the clipboard and their bytes in DIR
//   --labels-file PATH      shows each line of PATH as a label, except lines starting with '#'
//   --title TEXT            the window's title
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QShortcut>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

QString dumpPath;
QString lastChord;
bool hung = false;
std::map<QString, QWidget*> fields;

QString textOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* area = qobject_cast<QTextEdit*>(w))
        return area->toPlainText();
    return {};
}

void dump() {
    if (dumpPath.isEmpty())
        return;
    QJsonObject json;
    for (const auto& [name, w] : fields)
        json.insert(name, textOf(w));
    json.insert("chord", lastChord);
    json.insert("hung", hung);
    QSaveFile file(dumpPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(json).toJson());
        file.commit();
    }
}

void setWmClass(QWidget* window, const QByteArray& name) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    QByteArray value = name + '\0' + name + '\0';
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()),
                        value.constData());
    xcb_flush(x11->connection());
}

void offerClipboard(const QString& dir) {
    const QByteArray text = "Saved clipboard text ✓\n";
    const QByteArray html = "<p><b>Saved</b> clipboard</p>";
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, 8, 8, Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (const auto& [name, bytes] :
         std::map<QString, QByteArray>{{"text.txt", text}, {"page.html", html}, {"image.png", png}}) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    auto* mime = new QMimeData;
    mime->setData("text/plain", text);
    mime->setData("text/html", html);
    mime->setData("image/png", png);
    QApplication::clipboard()->setMimeData(mime);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    auto option = [&](const QString& name) -> QString {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };

    QMainWindow window;
    window.setWindowTitle("Fixture Window");
    window.setFixedSize(800, 600);
    auto* toolbar = window.addToolBar("Tools");
    toolbar->addAction("Toolbar Action");
    toolbar->setMovable(false);

    auto* central = new QWidget;
    window.setCentralWidget(central);
    auto* heading = new QLabel("Heading label", central);
    heading->setGeometry(10, 10, 300, 24);
    auto* nearby = new QLabel("Nearby label one", central);
    nearby->setGeometry(10, 40, 300, 24);
    auto* half = new QLabel("Half label", central);
    half->setGeometry(400, 40, 400, 24);

    auto* field = new QLineEdit(central);
    field->setAccessibleName("Field");
    field->setGeometry(10, 80, 380, 28);
    auto* password = new QLineEdit(central);
    password->setAccessibleName("Password");
    password->setEchoMode(QLineEdit::Password);
    password->setGeometry(10, 120, 380, 28);
    auto* search = new QLineEdit(central);
    search->setAccessibleName("Search");
    search->setPlaceholderText("Search");
    search->setGeometry(10, 160, 380, 28);
    auto* area = new QTextEdit(central);
    area->setAccessibleName("Notes");
    area->setGeometry(10, 200, 380, 200);
    fields = {{"field", field}, {"password", password}, {"search", search}, {"area", area}};

    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) != "--fill" || i + 1 >= args.size())
            continue;
        const QString given = args.at(i + 1);
        const qsizetype eq = given.indexOf('=');
        if (auto it = fields.find(given.left(eq)); eq > 0 && it != fields.end()) {
            if (auto* line = qobject_cast<QLineEdit*>(it->second))
                line->setText(given.mid(eq + 1));
            else if (auto* edit = qobject_cast<QTextEdit*>(it->second))
                edit->setPlainText(given.mid(eq + 1));
        }
    }

    if (const QString given = option("--select"); !given.isEmpty()) {
        const qsizetype eq = given.indexOf('=');
        const auto range = given.mid(eq + 1).split(',');
        if (auto it = fields.find(given.left(eq)); eq > 0 && it != fields.end() && range.size() == 2) {
            const int from = range.at(0).toInt();
            const int length = range.at(1).toInt();
            if (auto* line = qobject_cast<QLineEdit*>(it->second)) {
                line->setSelection(from, length);
            } else if (auto* edit = qobject_cast<QTextEdit*>(it->second)) {
                QTextCursor cursor = edit->textCursor();
                cursor.setPosition(from);
                cursor.setPosition(from + length, QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
            }
        }
    }

    if (args.contains("--reformat")) {
        QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
            if (text != text.toUpper())
                field->setText(text.toUpper());
        });
    }

    if (args.contains("--typed-only")) {
        // A user's edit says so before the change is announced; any other change is put back.
        auto typed = std::make_shared<QString>(field->text());
        QObject::connect(field, &QLineEdit::textEdited, field,
                         [typed](const QString& text) { *typed = text; });
        QObject::connect(field, &QLineEdit::textChanged, field, [field, typed](const QString& text) {
            if (text != *typed)
                field->setText(*typed);
        });
    }

    dumpPath = option("--dump");
    for (const auto& [name, w] : fields) {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            QObject::connect(line, &QLineEdit::textChanged, &app, [] { dump(); });
        else if (auto* edit = qobject_cast<QTextEdit*>(w))
            QObject::connect(edit, &QTextEdit::textChanged, &app, [] { dump(); });
    }
    // Chords a terminal pastes with; a line edit knows only Ctrl+V.
    auto* shiftPaste = new QShortcut(QKeySequence("Ctrl+Shift+V"), &window);
    QObject::connect(shiftPaste, &QShortcut::activated, &app, [] {
        lastChord = "ctrl+shift+v";
        if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            line->insert(QApplication::clipboard()->text());
        dump();
    });
    struct PasteWatch : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(e);
                if (key->key() == Qt::Key_V && key->modifiers() == Qt::ControlModifier)
                    lastChord = "ctrl+v";
            }
            return false;
        }
    } pasteWatch;
    field->installEventFilter(&pasteWatch);

    if (const QString path = option("--labels-file"); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            int y = 410;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                if (raw.isEmpty() || raw.startsWith('#'))
                    continue;
                auto* label = new QLabel(QString::fromUtf8(raw), central);
                label->setGeometry(400, y, 390, 16);
                y += 16;
            }
            window.setFixedSize(800, std::max(600, y + 10));
        }
    }
    if (const QString title = option("--title"); !title.isEmpty())
        window.setWindowTitle(title);
    if (const QString wmClass = option("--wm-class"); !wmClass.isEmpty()) {
        window.winId();
        setWmClass(&window, wmClass.toUtf8());
    }
    window.show();
    if (auto it = fields.find(option("--focus")); it != fields.end()) {
        window.activateWindow();
        it->second->setFocus();
    }
    // What a test starts by making a file, once it is ready to see it: a time after start would
    // pass unseen on a loaded machine.
    const auto when = [&app](const QString& path, bool repeat, std::function<void()> act) {
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [poll, path, repeat, act] {
            if (!QFile::exists(path))
                return;
            if (repeat)
                QFile::remove(path);
            else
                poll->stop();
            act();
        });
        poll->start(20);
    };
    if (const QString given = option("--focus-when"); !given.isEmpty()) {
        const auto parts = given.split(',');
        if (parts.size() == 2) {
            if (auto it = fields.find(parts.at(0)); it != fields.end()) {
                when(parts.at(1), true, [w = it->second] {
                    // From elsewhere, so that each time is a move of the focus.
                    if (w->hasFocus())
                        fields.at("field")->setFocus();
                    QTimer::singleShot(50, w, [w] { w->setFocus(); });
                });
            }
        }
    }
    if (const QString dir = option("--offer-clipboard"); !dir.isEmpty())
        offerClipboard(dir);
    if (const QString path = option("--hang-when"); !path.isEmpty()) {
        when(path, false, [] {
            hung = true;
            dump();
            // Hung until the test's signal ends it, however long a loaded machine makes the test take.
            for (;;)
                pause();
        });
    }
    QTimer::singleShot(0, [] { dump(); });
    return app.exec();
}
