#pragma once

#include "Kivro/Kit/Spring.h"
#include "KivroCore/Memory/Knowledge/DayDigest.h"
#include "KivroCore/Memory/Recall/SegmentSummary.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Calendar.h"

#include <QIcon>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace kivro {

class SymbolImage;

class DigestCenter;
class HUDModel;
class MemoryModel;
class NoticeLine;

// What the timeline's views need besides the digests.
struct TimelineServices {
    std::function<std::shared_ptr<MemoryStore>()> store;
    std::function<void()> refreshStats;
    std::function<TimePoint()> now;
    std::function<Calendar()> calendar;
    // An app's icon by its app id; a null icon when it has none.
    std::function<QIcon(const std::string& appId)> icon;
    // Where a failed action shows when no notice line is around it.
    HUDModel* hud = nullptr;
    static TimelineServices app(MemoryModel& memory, HUDModel& hud);
};

// One part of an opened day: its bullets and, behind "Sources", the visits it was written from,
// read the first time the group opens. Any visit can be forgotten.
class PartSection final : public QWidget {
    Q_OBJECT
public:
    PartSection(std::string day, DayDigest digest, DigestCenter& center, const TimelineServices& services,
                QWidget* parent = nullptr);

    // "Slack · Ana Lopez": the app and the chat, else the site, else the window title's first 50 characters.
    static QString place(const SegmentSummary& visit);
    // "14:05, 3 min": the start time and the length in whole minutes, at least one.
    static QString when(const SegmentSummary& visit, const Calendar& calendar);

    QToolButton* sourcesToggle() const { return m_toggle; }
    const std::optional<std::vector<SegmentSummary>>& sources() const { return m_sources; }
    void forget(std::int64_t segment);

private:
    void openSources(bool open);
    void fillSources();

    std::string m_day;
    DayDigest m_digest;
    DigestCenter& m_center;
    const TimelineServices& m_services;
    std::optional<std::vector<SegmentSummary>> m_sources;
    QToolButton* m_toggle;
    QWidget* m_sourcesBox;
    QVBoxLayout* m_sourceRows;
};

// One day of the timeline: a few bullets while closed, its parts when opened, its apps always.
class DayCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClosedBullets = 3;
    static constexpr int kMaxApps = 8;

    DayCard(std::string day, std::vector<DayDigest> parts, DigestCenter& center,
            const TimelineServices& services, QWidget* parent = nullptr);

    // The apps of all parts in part order, each once, at most eight.
    static std::vector<std::string> apps(const std::vector<DayDigest>& parts);
    // "Today", "Yesterday" or the long date of the day's start; the key itself when it does not parse.
    static QString title(const std::string& day, TimePoint now, const Calendar& calendar);
    static QString subtitle(const std::string& day, const Calendar& calendar);

    // How a day opens and closes; reduced motion switches it off.
    static const Spring& openingSpring();

    bool expanded() const { return m_expanded; }
    // Opens or closes the card; on screen, its body's height and the chevron follow the spring.
    void setExpanded(bool expanded);
    QPushButton* showMore() const { return m_showMore; }
    bool isAnimating() const;
    // The running animation's length in milliseconds; 0 when none runs.
    int animationMs() const;
    // What shows of the body: its height is held while the card opens or closes.
    QWidget* bodyClip() const { return m_clip; }

private:
    void rebuildBody();
    void animateBody(int fromHeight);
    void turnChevron(double openness);

    std::string m_day;
    std::vector<DayDigest> m_parts;
    DigestCenter& m_center;
    const TimelineServices& m_services;
    bool m_expanded = false;
    SymbolImage* m_chevron;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column;
    QPushButton* m_showMore = nullptr;
    QWidget* m_clip;
    QPointer<QVariantAnimation> m_opening;
};

// The Memory window's timeline: one card per day, newest first, and one button to summarise today,
// which says why when that fails.
class TimelinePane final : public QWidget {
    Q_OBJECT
public:
    TimelinePane(DigestCenter& center, TimelineServices services, QWidget* parent = nullptr);

    std::vector<DayCard*> cards() const;
    QPushButton* summariseButton() const { return m_summarise; }
    // What went wrong with the last thing done here.
    NoticeLine* notice() const { return m_notice; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void updateBuilding();
    void summariseToday();

    DigestCenter& m_center;
    TimelineServices m_services;
    QPushButton* m_summarise;
    NoticeLine* m_notice;
    QScrollArea* m_scroll;
};

} // namespace kivro
