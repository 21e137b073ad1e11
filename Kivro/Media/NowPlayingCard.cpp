#include "Kivro/Media/NowPlayingCard.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Media/AudioDevices.h"
#include "Kivro/Media/LyricsModel.h"
#include "Kivro/Media/MediaController.h"
#include "KivroCore/Notch/DurationText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace kivro {

namespace {

QFont monospaced(double size) {
    QFont font = Palette::font(size);
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

class Bar final : public QWidget {
public:
    Bar(std::function<double()> fill, std::function<void(double)> clicked, QWidget* parent)
        : QWidget(parent), m_fill(std::move(fill)), m_clicked(std::move(clicked)) {
        setFixedHeight(9);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, (height() - 3) / 2.0, width(), 3);
        QPainterPath whole;
        whole.addRoundedRect(track, 1.5, 1.5);
        painter.fillPath(whole, QColor(255, 255, 255, 31));
        const double w = m_fill();
        if (w > 0) {
            QPainterPath filled;
            filled.addRoundedRect(QRectF(track.left(), track.top(), w, track.height()), 1.5, 1.5);
            painter.fillPath(filled, Palette::text());
        }
    }
    // The whole strip takes clicks, not only the drawn capsules.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && width() > 0)
            m_clicked(event->position().x());
    }

private:
    std::function<double()> m_fill;
    std::function<void(double)> m_clicked;
};

} // namespace

// ---- artwork -----------------------------------------------------------------------------------

ArtworkSquare::ArtworkSquare(MediaController& media, QWidget* parent) : QWidget(parent), m_media(media) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    auto tooltip = [this] {
        const auto name = m_media.appName();
        setToolTip(name ? QStringLiteral("Open ") + *name : QString());
        update();
    };
    connect(&media, &MediaController::artworkChanged, this, qOverload<>(&QWidget::update));
    connect(&media, &MediaController::nowPlayingChanged, this, tooltip);
    tooltip();
}

ArtworkSquare::Shows ArtworkSquare::shows() const {
    if (!m_media.artwork().isNull())
        return Shows::artwork;
    if (!m_media.appIcon().isNull())
        return Shows::appIcon;
    return Shows::symbol;
}

void ArtworkSquare::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 10, 10);
    painter.setClipPath(clip);
    const QImage& art = m_media.artwork();
    if (!art.isNull()) {
        // Fill the square, keep the aspect, crop what overflows.
        const QSizeF scaled = QSizeF(art.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        painter.drawImage(target, art);
        return;
    }
    painter.fillRect(rect(), Palette::well());
    const QIcon icon = m_media.appIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, rect().adjusted(6, 6, -6, -6));
        return;
    }
    Symbols::paint(painter, QStringLiteral("music.note"), QRectF(rect()).center(), 22,
                   Palette::textTertiary());
}

void ArtworkSquare::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_media.openPlayer();
}

// ---- subtitle ----------------------------------------------------------------------------------

SubtitleLine::SubtitleLine(MediaController& media, LyricsModel& lyrics, std::function<TimePoint()> now,
                           QWidget* parent)
    : QWidget(parent), m_media(media), m_lyrics(lyrics), m_now(std::move(now)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new ElidedLabel({}, Palette::font(11), Palette::textSecondary(), this);
    layout->addWidget(m_label);
    m_fade = new QGraphicsOpacityEffect(m_label);
    m_fade->setOpacity(1);
    m_label->setGraphicsEffect(m_fade);
    m_fadeIn = new QVariantAnimation(this);
    m_fadeIn->setDuration(200);
    m_fadeIn->setEasingCurve(QEasingCurve::OutCubic);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_fade->setOpacity(v.toDouble()); });
    m_timer.setInterval(kFrameMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SubtitleLine::refresh);
    connect(&media, &MediaController::nowPlayingChanged, this, &SubtitleLine::refresh);
    connect(&lyrics, &LyricsModel::linesChanged, this, &SubtitleLine::refresh);
    refresh();
}

void SubtitleLine::setFallback(const QString& text) {
    if (text == m_fallback)
        return;
    m_fallback = text;
    refresh();
}

QString SubtitleLine::shownText() const {
    return m_label->text();
}

void SubtitleLine::refresh() {
    const auto& lines = m_lyrics.lines();
    const NowPlaying& now = m_media.nowPlaying();
    // Nothing moves while paused or without lyrics, so no frame is drawn on a clock then.
    const bool tick = !lines.empty() && now.playing && now.hasMedia();
    if (tick && !m_timer.isActive())
        m_timer.start();
    else if (!tick)
        m_timer.stop();

    QString lyric;
    if (!lines.empty()) {
        const double position = now.elapsed(m_now()).value_or(0);
        if (const LyricLine* line = LRC::line(position, lines))
            lyric = QString::fromStdString(line->text);
    }
    const bool changed = !m_shown || lyric != m_lyric;
    m_lyric = lyric;
    if (lyric.isEmpty()) {
        m_label->setFont(Palette::font(11));
        m_label->setColor(Palette::textSecondary());
        m_label->setText(m_fallback);
    } else {
        m_label->setFont(Palette::font(11, QFont::Medium));
        m_label->setColor(Palette::accent());
        m_label->setText(lyric);
    }
    if (changed && m_shown) {
        m_fadeIn->stop();
        m_fadeIn->start();
    }
    m_shown = true;
}

// ---- progress ----------------------------------------------------------------------------------

ProgressRow::ProgressRow(MediaController& media, std::function<TimePoint()> now, QWidget* parent)
    : QWidget(parent), m_media(media), m_now(std::move(now)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_elapsed = Palette::label({}, monospaced(9), Palette::textMuted(), this);
    m_bar = new Bar([this] { return fillWidth(); },
                    [this](double x) {
                        const double d = duration();
                        if (d > 0)
                            m_media.seek(x / m_bar->width() * d);
                    },
                    this);
    m_duration = Palette::label({}, monospaced(9), Palette::textMuted(), this);
    row->addWidget(m_elapsed);
    row->addWidget(m_bar, 1);
    row->addWidget(m_duration);
    m_timer.setInterval(kFrameMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ProgressRow::refresh);
    connect(&media, &MediaController::nowPlayingChanged, this, &ProgressRow::refresh);
    refresh();
}

double ProgressRow::elapsed() const {
    return m_media.nowPlaying().elapsed(m_now()).value_or(0);
}

double ProgressRow::duration() const {
    return m_media.nowPlaying().duration.value_or(0);
}

double ProgressRow::fillWidth() const {
    const double d = duration();
    if (!(d > 0))
        return 0;
    const double fraction = std::min(elapsed() / d, 1.0);
    return std::max(m_bar->width() * fraction, 3.0);
}

QString ProgressRow::elapsedText() const {
    return m_elapsed->text();
}

QString ProgressRow::durationText() const {
    return m_duration->text();
}

void ProgressRow::refresh() {
    const bool tick = m_media.nowPlaying().playing && m_media.nowPlaying().hasMedia();
    if (tick && !m_timer.isActive())
        m_timer.start();
    else if (!tick)
        m_timer.stop();
    m_elapsed->setText(QString::fromStdString(clock(elapsed())));
    const double d = duration();
    m_duration->setText(d > 0 ? QString::fromStdString(clock(d)) : QStringLiteral("\u2013"));
    m_bar->update();
}

// ---- sound output ------------------------------------------------------------------------------

OutputPicker::OutputPicker(HUDModel& hud, QWidget* parent) : QToolButton(parent), m_hud(hud) {
    setToolTip(QStringLiteral("Sound output"));
    setAccessibleName(toolTip());
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"
                                 "QToolButton::menu-indicator { image: none; width: 0; }"));
    setIcon(Symbols::tinted(QStringLiteral("hifispeaker.2.fill"), 10.5, Palette::textSecondary()));
    setIconSize(QSize(14, 14));
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &OutputPicker::fill);
}

void OutputPicker::fill() {
    QMenu* m = menu();
    m->clear();
    const auto current = AudioDevices::defaultDevice(AudioDevices::Selector::defaultOutput);
    for (const AudioDevices::Device& device : AudioDevices::outputs()) {
        const QString name = QString::fromStdString(device.name);
        QAction* action = m->addAction(name);
        action->setData(device.id);
        // The menu's own check mark, drawn the desktop's way.
        action->setCheckable(true);
        action->setChecked(current && *current == device.id);
        const std::uint32_t id = device.id;
        connect(action, &QAction::triggered, this, [this, id, name] { choose(id, name); });
    }
}

void OutputPicker::choose(std::uint32_t id, const QString& name) {
    AudioDevices::setDefaultOutput(id);
    m_hud.show({QStringLiteral("hifispeaker.fill"), std::nullopt, name, Palette::accent()}, 1.6);
}

// ---- card --------------------------------------------------------------------------------------

NowPlayingCard::NowPlayingCard(MediaController& media, LyricsModel& lyrics, HUDModel& hud,
                               std::function<TimePoint()> now, QWidget* parent)
    : QWidget(parent), m_media(media) {
    setMinimumWidth(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(11);
    m_artwork = new ArtworkSquare(media, this);
    row->addWidget(m_artwork, 0, Qt::AlignVCenter);

    auto* column = new QWidget(this);
    m_pages = new QStackedLayout(column);
    row->addWidget(column, 1, Qt::AlignVCenter);

    m_track = new QWidget(column);
    auto* texts = new QVBoxLayout(m_track);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    m_title = new ElidedLabel({}, Palette::font(12.5, QFont::DemiBold), Palette::text(), m_track);
    m_subtitle = new SubtitleLine(media, lyrics, now, m_track);
    m_progress = new ProgressRow(media, now, m_track);
    m_controls = new QWidget(m_track);
    auto* buttons = new QHBoxLayout(m_controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(16);
    m_back = new IconButton(QStringLiteral("backward.fill"), QStringLiteral("Previous track"), 11,
                            Palette::text(), m_controls);
    m_play =
        new IconButton(QStringLiteral("play.fill"), QStringLiteral("Play"), 14, Palette::text(), m_controls);
    m_forward = new IconButton(QStringLiteral("forward.fill"), QStringLiteral("Next track"), 11,
                               Palette::text(), m_controls);
    for (auto* button : {m_back, m_play, m_forward})
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    m_output = new OutputPicker(hud, m_controls);
    buttons->addWidget(m_output, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        m_media.run({QStringLiteral("send"), QStringLiteral("5")});
    });
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        m_media.run({QStringLiteral("send"), QStringLiteral("2")});
    });
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        m_media.run({QStringLiteral("send"), QStringLiteral("4")});
    });
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addWidget(m_progress);
    texts->addWidget(m_controls);
    m_pages->addWidget(m_track);

    m_empty = new QWidget(column);
    auto* emptyTexts = new QVBoxLayout(m_empty);
    emptyTexts->setContentsMargins(0, 0, 0, 0);
    emptyTexts->setSpacing(3);
    m_heading = Palette::label({}, Palette::font(12.5, QFont::DemiBold), Palette::text(), m_empty);
    m_line = Palette::label({}, Palette::font(11), Palette::textMuted(), m_empty);
    m_line->setWordWrap(true);
    emptyTexts->addStretch(1);
    emptyTexts->addWidget(m_heading);
    emptyTexts->addWidget(m_line);
    emptyTexts->addStretch(1);
    m_pages->addWidget(m_empty);

    connect(&media, &MediaController::nowPlayingChanged, this, &NowPlayingCard::refresh);
    connect(&media, &MediaController::availableChanged, this, &NowPlayingCard::refresh);
    refresh();
}

void NowPlayingCard::refresh() {
    const NowPlaying& now = m_media.nowPlaying();
    if (now.hasMedia()) {
        m_title->setText(qs(now.title));
        QString fallback = qs(now.artist);
        if (fallback.isEmpty())
            fallback = m_media.appName().value_or(QString());
        m_subtitle->setFallback(fallback);
        m_play->setSymbol(now.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
        m_play->setHelp(now.playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        m_pages->setCurrentWidget(m_track);
    } else {
        if (m_media.available()) {
            m_heading->setText(QStringLiteral("Nothing playing"));
            m_line->setText(QStringLiteral("Play something. Tuk loves to dance."));
        } else {
            m_heading->setText(QStringLiteral("Now Playing unavailable"));
            m_line->setText(QStringLiteral("Kivro can't reach your media players."));
        }
        m_pages->setCurrentWidget(m_empty);
    }
    update();
}

QSize NowPlayingCard::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    // Wider than any home-tab column, so the aligned card always gets the column's whole width.
    return {std::max(hint.width(), 640), hint.height()};
}

bool NowPlayingCard::showsTrack() const {
    return m_pages->currentWidget() == m_track;
}

QString NowPlayingCard::titleText() const {
    return m_title->text();
}

QString NowPlayingCard::headingText() const {
    return m_heading->text();
}

QString NowPlayingCard::lineText() const {
    return m_line->text();
}

void NowPlayingCard::paintEvent(QPaintEvent*) {
    Palette::paintWell(this);
}

} // namespace kivro
