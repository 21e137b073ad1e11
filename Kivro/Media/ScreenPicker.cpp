#include "Kivro/Media/ScreenPicker.h"

#include "KivroCore/Media/ColorText.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace kivro {

namespace {
constexpr int kLensCells = 11;
constexpr int kLensZoom = 9;
// A drag smaller than this is a click: nothing selected.
constexpr int kMinimumDrag = 3;
} // namespace

class PickerWindow final : public QWidget {
public:
    PickerWindow(ScreenPicker& picker, ScreenPicker::Mode mode, QScreen* screen, QImage grab)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint),
          m_picker(picker), m_mode(mode), m_grab(std::move(grab)) {
        setObjectName(mode == ScreenPicker::Mode::color ? QStringLiteral("kivro-color-picker")
                                                        : QStringLiteral("kivro-screen-text"));
        setAttribute(Qt::WA_DeleteOnClose);
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(rect(), m_grab);
        if (m_mode == ScreenPicker::Mode::area) {
            p.fillRect(rect(), QColor(0, 0, 0, 90));
            if (m_dragging) {
                const QRect area = dragRect();
                p.drawImage(area, m_grab, devicePixels(area));
                p.setPen(QPen(Qt::white, 1, Qt::DashLine));
                p.drawRect(area.adjusted(0, 0, -1, -1));
            }
            return;
        }
        if (m_pointer.x() >= 0)
            paintLens(p);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        m_pointer = event->position().toPoint();
        update();
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        m_pointer = event->position().toPoint();
        if (m_mode == ScreenPicker::Mode::color) {
            const QColor color = colorAt(m_pointer);
            ScreenPicker& picker = m_picker;
            picker.finish();
            emit picker.colorPicked(color);
            return;
        }
        m_start = m_pointer;
        m_dragging = true;
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_mode != ScreenPicker::Mode::area || !m_dragging || event->button() != Qt::LeftButton)
            return;
        m_pointer = event->position().toPoint();
        const QRect area = dragRect();
        ScreenPicker& picker = m_picker;
        if (area.width() < kMinimumDrag || area.height() < kMinimumDrag) {
            picker.finish();
            emit picker.cancelled();
            return;
        }
        const QImage image = m_grab.copy(devicePixels(area));
        picker.finish();
        emit picker.areaSelected(image);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Escape)
            return QWidget::keyPressEvent(event);
        ScreenPicker& picker = m_picker;
        picker.finish();
        emit picker.cancelled();
    }

private:
    double scale() const { return width() > 0 ? double(m_grab.width()) / width() : 1.0; }

    QRect devicePixels(const QRect& area) const {
        const double s = scale();
        return QRect(qRound(area.x() * s), qRound(area.y() * s), qRound(area.width() * s),
                     qRound(area.height() * s))
            .intersected(m_grab.rect());
    }

    QRect dragRect() const { return QRect(m_start, m_pointer).normalized(); }

    QColor colorAt(QPoint point) const {
        const QPoint pixel(qBound(0, qRound(point.x() * scale()), m_grab.width() - 1),
                           qBound(0, qRound(point.y() * scale()), m_grab.height() - 1));
        return m_grab.pixelColor(pixel).toRgb();
    }

    void paintLens(QPainter& p) {
        const int size = kLensCells * kLensZoom;
        QPoint corner = m_pointer + QPoint(20, 20);
        if (corner.x() + size > width())
            corner.rx() = m_pointer.x() - 20 - size;
        if (corner.y() + size + 24 > height())
            corner.ry() = m_pointer.y() - 20 - size - 24;
        const QPoint pixel(qRound(m_pointer.x() * scale()), qRound(m_pointer.y() * scale()));
        const QRect source(pixel.x() - kLensCells / 2, pixel.y() - kLensCells / 2, kLensCells, kLensCells);
        const QRect lens(corner, QSize(size, size));
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.fillRect(lens, Qt::black);
        p.drawImage(lens, m_grab, source);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(lens.adjusted(0, 0, -1, -1));
        const QRect centre(corner + QPoint(kLensCells / 2 * kLensZoom, kLensCells / 2 * kLensZoom),
                           QSize(kLensZoom, kLensZoom));
        p.setPen(QPen(Qt::red, 1));
        p.drawRect(centre.adjusted(0, 0, -1, -1));
        const QColor color = colorAt(m_pointer);
        const QRect label(corner + QPoint(0, size + 4), QSize(size, 20));
        p.fillRect(label, QColor(0, 0, 0, 200));
        p.setPen(Qt::white);
        p.drawText(label, Qt::AlignCenter,
                   QString::fromStdString(colorHex(color.redF(), color.greenF(), color.blueF())));
        p.restore();
    }

    ScreenPicker& m_picker;
    ScreenPicker::Mode m_mode;
    QImage m_grab;
    QPoint m_pointer{-1, -1};
    QPoint m_start;
    bool m_dragging = false;
};

ScreenPicker::ScreenPicker(Mode mode, QObject* parent) : QObject(parent), m_mode(mode) {}

ScreenPicker::~ScreenPicker() {
    finish();
}

bool ScreenPicker::show() {
    for (QScreen* screen : QGuiApplication::screens()) {
        QImage grab = screen->grabWindow(0).toImage();
        if (grab.isNull())
            continue;
        auto* window = new PickerWindow(*this, m_mode, screen, std::move(grab));
        m_windows.push_back(window);
    }
    if (m_windows.empty())
        return false;
    for (QWidget* window : m_windows)
        window->show();
    // The overlay under the pointer takes the keyboard, so Escape works wherever the focus was.
    QWidget* first = m_windows.front();
    for (QWidget* window : m_windows)
        if (window->geometry().contains(QCursor::pos()))
            first = window;
    first->activateWindow();
    first->setFocus(Qt::OtherFocusReason);
    first->grabKeyboard();
    return true;
}

void ScreenPicker::finish() {
    if (m_done)
        return;
    m_done = true;
    for (QWidget* window : m_windows) {
        window->releaseKeyboard();
        window->close();
    }
    m_windows.clear();
}

} // namespace kivro
