#pragma once

#include "KivroCore/Support/Dates.h"

#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cstdint>

#include <functional>

class QLabel;
class QStackedLayout;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kivro {

class ElidedLabel;
class HUDModel;
class IconButton;
class LyricsModel;
class MediaController;

// The cover, or the player's icon, or a note; one click opens the player.
class ArtworkSquare final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 62;
    explicit ArtworkSquare(MediaController& media, QWidget* parent = nullptr);

    enum class Shows { artwork, appIcon, symbol };
    Shows shows() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MediaController& m_media;
};

// Under the title: the lyric line current at the playing position in the accent colour, else the
// fallback. Redraws at most twice a second, and only while lyrics are known and the track plays.
class SubtitleLine final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 500;
    SubtitleLine(MediaController& media, LyricsModel& lyrics, std::function<TimePoint()> now,
                 QWidget* parent = nullptr);

    void setFallback(const QString& text);
    QString shownText() const;
    // The lyric line shown; empty while the fallback shows.
    QString lyricText() const { return m_lyric; }
    bool isTicking() const { return m_timer.isActive(); }
    void refresh();

private:
    MediaController& m_media;
    LyricsModel& m_lyrics;
    std::function<TimePoint()> m_now;
    ElidedLabel* m_label;
    QGraphicsOpacityEffect* m_fade;
    QVariantAnimation* m_fadeIn;
    QString m_fallback;
    QString m_lyric;
    bool m_shown = false;
    QTimer m_timer;
};

// Elapsed time, a bar that seeks on click, and the duration. Redraws once a second while playing.
class ProgressRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 1000;
    ProgressRow(MediaController& media, std::function<TimePoint()> now, QWidget* parent = nullptr);

    QString elapsedText() const;
    QString durationText() const;
    // The width of the filled part of the bar.
    double fillWidth() const;
    QWidget* bar() const { return m_bar; }
    bool isTicking() const { return m_timer.isActive(); }
    void refresh();

private:
    double elapsed() const;
    double duration() const;

    MediaController& m_media;
    std::function<TimePoint()> m_now;
    QLabel* m_elapsed;
    QWidget* m_bar;
    QLabel* m_duration;
    QTimer m_timer;
};

// The menu of sound output devices; the default one carries a checkmark, and choosing one makes it
// the default and says so in the notch.
class OutputPicker final : public QToolButton {
    Q_OBJECT
public:
    explicit OutputPicker(HUDModel& hud, QWidget* parent = nullptr);

    // Rebuilds the items from the devices there are now.
    void fill();
    void choose(std::uint32_t id, const QString& name);

private:
    HUDModel& m_hud;
};

// The home tab's card of what plays: cover, title, the lyric or artist line, progress and the
// transport buttons; or why nothing shows.
class NowPlayingCard final : public QWidget {
    Q_OBJECT
public:
    NowPlayingCard(MediaController& media, LyricsModel& lyrics, HUDModel& hud,
                   std::function<TimePoint()> now = dates::now, QWidget* parent = nullptr);

    ArtworkSquare* artwork() const { return m_artwork; }
    SubtitleLine* subtitle() const { return m_subtitle; }
    ProgressRow* progress() const { return m_progress; }
    IconButton* backButton() const { return m_back; }
    IconButton* playButton() const { return m_play; }
    IconButton* forwardButton() const { return m_forward; }
    OutputPicker* outputPicker() const { return m_output; }
    // The controls row, where the sound-output menu goes.
    QWidget* controls() const { return m_controls; }
    QString titleText() const;
    QString headingText() const;
    QString lineText() const;
    bool showsTrack() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    MediaController& m_media;
    ArtworkSquare* m_artwork;
    QStackedLayout* m_pages;
    QWidget* m_track;
    ElidedLabel* m_title;
    SubtitleLine* m_subtitle;
    ProgressRow* m_progress;
    QWidget* m_controls;
    IconButton* m_back;
    IconButton* m_play;
    IconButton* m_forward;
    OutputPicker* m_output;
    QWidget* m_empty;
    QLabel* m_heading;
    QLabel* m_line;
};

} // namespace kivro
