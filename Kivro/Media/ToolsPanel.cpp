#include "Kivro/Media/ToolsPanel.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Media/FocusTimer.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Settings/Settings.h"
#include "KivroCore/Notch/DurationText.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kivro {

namespace {
constexpr const char* kQuietKey = "petQuiet";
constexpr const char* kFocusMinutesKey = "focusMinutes";
constexpr int kGridWidth = 236;

const QColor& systemRed() {
    static const QColor red(255, 59, 48);
    return red;
}

} // namespace

// ---- ToolTile ----------------------------------------------------------------------------------

ToolTile::ToolTile(const QString& symbol, const QString& title, const QColor& onColor, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_onColor(onColor) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(10);
}

void ToolTile::setFace(const QString& symbol, const QString& title, bool on) {
    if (symbol == m_symbol && title == text() && on == m_on)
        return;
    m_symbol = symbol;
    m_on = on;
    setText(title);
    update();
}

QFont ToolTile::titleFont(double scale) {
    return Palette::font(11 * scale, QFont::DemiBold);
}

QRectF ToolTile::titleRect() const {
    constexpr double kCircleRight = 7 + 24;
    return QRectF(kCircleRight + 7, 0, width() - kCircleRight - 14, height());
}

bool ToolTile::titleFits(const QFont& font) const {
    return QFontMetricsF(font).horizontalAdvance(text()) <= titleRect().width();
}

void ToolTile::setTitleFont(const QFont& font) {
    if (font == m_titleFont)
        return;
    m_titleFont = font;
    update();
}

QSize ToolTile::sizeHint() const {
    return QSize(115, 50);
}

void ToolTile::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolTile::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(well, m_hovering ? Palette::wellHover() : Palette::well());

    const QRectF circle(7, (height() - 24) / 2.0, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(m_on ? m_onColor : QColor(255, 255, 255, 15));
    p.drawEllipse(circle);
    const QColor symbolColor = m_on ? QColor(Qt::black) : Palette::textSecondary();
    const QPixmap symbol = Symbols::pixmap(m_symbol, 11, symbolColor, devicePixelRatioF());
    const QSizeF symbolSize = symbol.deviceIndependentSize();
    p.drawPixmap(
        QPointF(circle.center().x() - symbolSize.width() / 2, circle.center().y() - symbolSize.height() / 2),
        symbol);

    p.setFont(m_titleFont);
    p.setPen(Palette::text());
    const QRectF title = titleRect();
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(m_titleFont).elidedText(text(), Qt::ElideRight, title.width()));
}

// ---- FocusCard ---------------------------------------------------------------------------------

FocusCard::FocusCard(QWidget* parent) : QWidget(parent), m_tick(new QTimer(this)) {
    // Drawn as a card of its own rather than in a Card, whose content keeps its natural height:
    // the buttons sit at the bottom.
    QWidget* content = this;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_symbol = new SymbolImage(12, content);
    m_symbol->setColor(Palette::accent());
    m_title = Palette::label({}, Palette::font(12, QFont::DemiBold), Palette::text(), content);
    m_today = Palette::label({}, Palette::font(10), Palette::textMuted(), content);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_today, 0, Qt::AlignVCenter);
    column->addLayout(header);

    QFont timeFont = Palette::font(36, QFont::DemiBold);
    timeFont.setStyleHint(QFont::SansSerif);
    m_time = Palette::label({}, timeFont, Palette::textSecondary(), content);
    column->addWidget(m_time);
    column->addStretch(1);

    m_buttons = new QWidget(content);
    m_buttonRow = new QHBoxLayout(m_buttons);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    m_buttonRow->setSpacing(6);
    column->addWidget(m_buttons, 0, Qt::AlignHCenter);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tick->setTimerType(Qt::CoarseTimer);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &FocusCard::refreshTime);
    connect(&FocusTimer::shared(), &FocusTimer::changed, this, &FocusCard::rebuild);
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kFocusMinutesKey) || key == QLatin1String("restMinutes"))
            rebuild();
    });
    rebuild();
}

void FocusCard::paintEvent(QPaintEvent*) {
    Palette::paintWell(this);
}

void FocusCard::rebuild() {
    FocusTimer& timer = FocusTimer::shared();
    const auto phase = timer.phase();
    m_symbol->setSymbol(phase == FocusTimer::Phase::rest ? QStringLiteral("cup.and.saucer.fill")
                                                         : QStringLiteral("timer"),
                        false);
    m_title->setText(phase == FocusTimer::Phase::idle    ? QStringLiteral("Focus timer")
                     : phase == FocusTimer::Phase::focus ? QStringLiteral("Focusing")
                                                         : QStringLiteral("Break"));
    m_today->setText(timer.completedToday() >= 1
                         ? QString::number(timer.completedToday()) + QStringLiteral(" today")
                         : QString());
    m_today->setVisible(timer.completedToday() >= 1);

    while (QLayoutItem* item = m_buttonRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto add = [this](const QString& title, const QString& symbol, bool prominent,
                      std::function<void()> action) {
        auto* button = new PillButton(title, symbol, prominent, m_buttons);
        // The row is rebuilt by the click's own effect: act after the click has returned.
        connect(button, &QAbstractButton::clicked, this,
                [action = std::move(action)] { QTimer::singleShot(0, &FocusTimer::shared(), action); });
        m_buttonRow->addWidget(button);
    };
    if (timer.running())
        add(QStringLiteral("Pause"), QStringLiteral("pause.fill"), false,
            [] { FocusTimer::shared().pause(); });
    else
        add(timer.paused() ? QStringLiteral("Resume") : QStringLiteral("Start"), QStringLiteral("play.fill"),
            true, [] { FocusTimer::shared().start(); });
    if (timer.phase() != FocusTimer::Phase::idle) {
        add(QStringLiteral("Reset"), QStringLiteral("arrow.counterclockwise"), false,
            [] { FocusTimer::shared().reset(); });
    } else {
        const int current = FocusTimer::focusMinutes();
        for (int minutes : {25, 50})
            add(QString::number(minutes) + QStringLiteral("m"),
                minutes == current ? QStringLiteral("checkmark") : QStringLiteral("clock"), false,
                [minutes] { Settings::shared().setInt(kFocusMinutesKey, minutes); });
    }

    Palette::setTextColor(m_time, timer.running() ? Palette::text() : Palette::textSecondary());
    // Redrawn once a second while running; a timer with no end date stands still.
    if (timer.running())
        m_tick->start();
    else
        m_tick->stop();
    refreshTime();
}

void FocusCard::refreshTime() {
    m_time->setText(QString::fromStdString(clock(FocusTimer::shared().remaining(Platform::clock().date()))));
}

QString FocusCard::title() const {
    return m_title->text();
}

QString FocusCard::timeText() const {
    return m_time->text();
}

QString FocusCard::todayText() const {
    return m_today->isHidden() ? QString() : m_today->text();
}

bool FocusCard::timeIsPrimary() const {
    return m_time->palette().color(QPalette::WindowText) == Palette::text();
}

QStringList FocusCard::buttonTitles() const {
    QStringList titles;
    for (int i = 0; i < m_buttonRow->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(m_buttonRow->itemAt(i)->widget()))
            titles << button->text();
    return titles;
}

QAbstractButton* FocusCard::button(const QString& title) const {
    for (int i = 0; i < m_buttonRow->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(m_buttonRow->itemAt(i)->widget()))
            if (button->text() == title)
                return button;
    return nullptr;
}

// ---- ToolsPanel --------------------------------------------------------------------------------

ToolsPanel::ToolsPanel(QWidget* parent) : QWidget(parent), m_focus(new FocusCard(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_focus, 1);

    auto* grid = new QWidget(this);
    grid->setFixedWidth(kGridWidth);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(6);
    row->addWidget(grid, 0, Qt::AlignVCenter);

    auto tile = [&](const QString& symbol, const QString& title, const QColor& onColor,
                    std::function<void()> action) {
        auto* t = new ToolTile(symbol, title, onColor, grid);
        t->installEventFilter(this);
        const int index = static_cast<int>(m_tiles.size());
        layout->addWidget(t, index / 2, index % 2);
        if (action)
            connect(t, &QAbstractButton::clicked, this,
                    [action = std::move(action)] { QTimer::singleShot(0, &QuickTools::shared(), action); });
        m_tiles.push_back(t);
        return t;
    };
    tile(QStringLiteral("cup.and.heat.waves.fill"), QStringLiteral("Keep awake"), Palette::accent(),
         [] { KeepAwake::shared().set(!KeepAwake::shared().isOn()); });
    tile(QStringLiteral("mic.fill"), QStringLiteral("Mute mic"), systemRed(),
         [] { QuickTools::shared().toggleMic(); });
    tile(QStringLiteral("eyedropper.halffull"), QStringLiteral("Pick color"), Palette::accent(),
         [] { QuickTools::shared().pickColor(); });
    tile(QStringLiteral("text.viewfinder"), QStringLiteral("Screen text"), Palette::accent(),
         [] { QuickTools::shared().captureScreenText(); });
    tile(QStringLiteral("moon.fill"), QStringLiteral("Quiet pet"), Palette::accent(), [] {
        Settings& settings = Settings::shared();
        settings.setBool(kQuietKey, !settings.boolValue(kQuietKey, false));
    });
    ToolTile* share = tile(QStringLiteral("sparkles.tv.fill"), QString(), Palette::accent(), nullptr);
    auto* menu = new QMenu(share);
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
        menu->clear();
        const QString name = QString(PetModel::shared().name()).replace('&', QStringLiteral("&&"));
        menu->addAction(QStringLiteral("Share ") + name + QStringLiteral("'s Card\u2026"),
                        [] { PetCard::share(); });
        menu->addSection(QStringLiteral("Make a Clip (MP4 + GIF)"));
        for (ClipStudio::Scene scene : ClipStudio::allScenes()) {
            const std::string_view title = ClipStudio::title(scene);
            menu->addAction(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                            [scene] { ClipStudio::exportScene(scene); });
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Record My Notch (6 s)\u2026"),
                        [] { NotchRecorder::shared().record(6); });
    });
    connect(share, &QAbstractButton::clicked, share,
            [share, menu] { menu->popup(share->mapToGlobal(QPoint(0, share->height()))); });

    connect(&KeepAwake::shared(), &KeepAwake::isOnChanged, this, &ToolsPanel::refreshTiles);
    connect(&QuickTools::shared(), &QuickTools::micMutedChanged, this, &ToolsPanel::refreshTiles);
    connect(&Settings::shared(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kQuietKey) || key == QLatin1String("petName"))
            refreshTiles();
    });
    refreshTiles();
}

void ToolsPanel::refreshTiles() {
    const bool muted = QuickTools::shared().micMuted();
    m_tiles[0]->setFace(QStringLiteral("cup.and.heat.waves.fill"), QStringLiteral("Keep awake"),
                        KeepAwake::shared().isOn());
    m_tiles[1]->setFace(muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"),
                        muted ? QStringLiteral("Mic muted") : QStringLiteral("Mute mic"), muted);
    m_tiles[4]->setFace(QStringLiteral("moon.fill"), QStringLiteral("Quiet pet"),
                        Settings::shared().boolValue(kQuietKey, false));
    m_tiles[5]->setFace(QStringLiteral("sparkles.tv.fill"),
                        QStringLiteral("Share ") + PetModel::shared().name(), false);
    fitTitles();
}

void ToolsPanel::fitTitles() {
    // Every title in one size: the full one while all fit, else 85 % for all; a title that still
    // does not fit is cut.
    QFont font = ToolTile::titleFont();
    if (!std::ranges::all_of(m_tiles, [&font](const ToolTile* tile) { return tile->titleFits(font); }))
        font = ToolTile::titleFont(0.85);
    for (ToolTile* tile : m_tiles)
        tile->setTitleFont(font);
}

bool ToolsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        fitTitles();
    return QWidget::eventFilter(watched, event);
}

void ToolsPanel::showEvent(QShowEvent* event) {
    // A change made elsewhere (another app muting the microphone) shows at once.
    QuickTools::shared().refreshMic();
    QWidget::showEvent(event);
}

} // namespace kivro
