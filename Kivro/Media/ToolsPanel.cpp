#include "Kivro/Media/ToolsPanel.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/QuickTools.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kivro {

namespace {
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
    Symbols::paint(p, m_symbol, circle.center(), 11, symbolColor);

    p.setFont(m_titleFont);
    p.setPen(Palette::text());
    const QRectF title = titleRect();
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(m_titleFont).elidedText(text(), Qt::ElideRight, title.width()));
}

// ---- ToolsPanel --------------------------------------------------------------------------------

ToolsPanel::ToolsPanel(Settings& settings, KeepAwake& keepAwake, QuickTools& quickTools, PetShare petShare,
                       QWidget* card, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_keepAwake(keepAwake), m_quickTools(quickTools),
      m_share(std::move(petShare)), m_card(card) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (m_card)
        row->addWidget(m_card, 1);
    else
        row->addStretch(1);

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
                    [this, action = std::move(action)] { QTimer::singleShot(0, &m_quickTools, action); });
        m_tiles.push_back(t);
        return t;
    };
    tile(QStringLiteral("cup.and.heat.waves.fill"), QStringLiteral("Keep awake"), Palette::accent(),
         [this] { m_keepAwake.set(!m_keepAwake.isOn()); });
    tile(QStringLiteral("mic.fill"), QStringLiteral("Mute mic"), systemRed(),
         [this] { m_quickTools.toggleMic(); });
    tile(QStringLiteral("eyedropper.halffull"), QStringLiteral("Pick color"), Palette::accent(),
         [this] { m_quickTools.pickColor(); });
    tile(QStringLiteral("text.viewfinder"), QStringLiteral("Screen text"), Palette::accent(),
         [this] { m_quickTools.captureScreenText(); });
    tile(QStringLiteral("moon.fill"), QStringLiteral("Quiet pet"), Palette::accent(),
         [this] { m_settings.set(Keys::petQuiet, !m_settings.value(Keys::petQuiet)); });
    ToolTile* share = tile(QStringLiteral("sparkles.tv.fill"), QString(), Palette::accent(), nullptr);
    auto* menu = new QMenu(share);
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        menu->clear();
        const QString name = m_share.name().replace('&', QStringLiteral("&&"));
        menu->addAction(QStringLiteral("Share ") + name + QStringLiteral("'s Card\u2026"), m_share.shareCard);
        menu->addSection(QStringLiteral("Make a Clip (MP4 + GIF)"));
        for (const PetShare::Clip& clip : m_share.clips)
            menu->addAction(clip.title, clip.make);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Record My Notch (6 s)\u2026"), m_share.recordNotch);
    });
    connect(share, &QAbstractButton::clicked, share,
            [share, menu] { menu->popup(share->mapToGlobal(QPoint(0, share->height()))); });

    connect(&m_keepAwake, &KeepAwake::isOnChanged, this, &ToolsPanel::refreshTiles);
    connect(&m_quickTools, &QuickTools::micMutedChanged, this, &ToolsPanel::refreshTiles);
    m_settings.watch(Keys::petQuiet, this, [this] { refreshTiles(); });
    m_settings.watch(Keys::petName, this, [this] { refreshTiles(); });
    refreshTiles();
}

void ToolsPanel::refreshTiles() {
    const bool muted = m_quickTools.micMuted();
    m_tiles[0]->setFace(QStringLiteral("cup.and.heat.waves.fill"), QStringLiteral("Keep awake"),
                        m_keepAwake.isOn());
    m_tiles[1]->setFace(muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"),
                        muted ? QStringLiteral("Mic muted") : QStringLiteral("Mute mic"), muted);
    m_tiles[4]->setFace(QStringLiteral("moon.fill"), QStringLiteral("Quiet pet"),
                        m_settings.value(Keys::petQuiet));
    m_tiles[5]->setFace(QStringLiteral("sparkles.tv.fill"), QStringLiteral("Share ") + m_share.name(), false);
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
    m_quickTools.refreshMic();
    QWidget::showEvent(event);
}

} // namespace kivro
