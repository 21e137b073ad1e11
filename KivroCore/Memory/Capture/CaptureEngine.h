#pragma once

#include "KivroCore/Memory/Capture/AccessibilityWalkRules.h"
#include "KivroCore/Memory/Capture/CaptureAppKind.h"
#include "KivroCore/Memory/Capture/ChatMessage.h"
#include "KivroCore/Memory/Capture/LineDedup.h"
#include "KivroCore/Memory/Capture/WindowSnapshot.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Dates.h"
#include "KivroCore/Support/SerialExecutor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kivro {

// The application to capture.
struct CaptureTarget {
    std::int32_t pid = 0;
    std::string bundleID; // AppIdentity's id
    std::string appName;  // the display name stored with the segment
    bool operator==(const CaptureTarget&) const = default;
};

// What the user excluded or allowed.
struct CaptureSettings {
    std::set<std::string> excludedApps;
    std::set<std::string> excludedDomains;
    std::set<std::string> excludedChats; // exact, case-sensitive
    std::set<CaptureAppKind> skippedKinds{CaptureAppKind::code, CaptureAppKind::terminal};
    std::set<std::string> includedApps; // captured although their kind is skipped
    std::set<std::string> me;           // the names that mean the user in chats
    bool quietLargeGroups = true;
    bool operator==(const CaptureSettings&) const = default;
};

// Turns the window in front into stored text: on its own worker thread it checks whether the
// moment may be captured, reads the window, masks every secret, drops lines it stored before for
// the same window, and adds the rest to the window's segment. Nothing it reads is ever logged.
class CaptureEngine final {
public:
    // What the engine asks of the desktop; each may be left empty (then: no window, not locked,
    // input unknown, secure entry off, the system clock).
    struct Environment {
        std::function<std::optional<WindowSnapshot>(std::int32_t pid, const AccessibilityWalkRules::Options&)>
            readWindow;
        std::function<bool()> screenLocked;
        // Nothing when the desktop cannot tell; the idle gate then lets capture go on.
        std::function<std::optional<double>()> secondsSinceLastInput;
        std::function<bool()> secureInput;
        std::function<TimePoint()> now;
    };
    // Called on the engine's thread; the app hops to its GUI thread.
    using StoredCallback = std::function<void(int chunks, const std::string& appName)>;
    using NameCallback = std::function<void(const std::string& name)>;
    // A capture the store refused (a full disk, say); called on the engine's thread.
    using StoreFailedCallback = std::function<void(const StoreError& error)>;

    static constexpr double kIdleLimit = 120;
    static constexpr double kRetryDelay = 0.25;
    static constexpr double kSameKeyGuard = 5;
    // The longest a stream of schedules may put off a capture: a window that changes faster than
    // the delay it asks for (a terminal with output, a busy chat) is still captured this often.
    static constexpr double kMaxSettle = 5;
    static constexpr double kSegmentReuse = 300;
    static constexpr int kLineMemory = 3000;
    static constexpr std::size_t kLineMemoriesKept = 60;
    static constexpr std::size_t kBlockChars = 800;
    static constexpr std::size_t kLargeGroup = 6;

    CaptureEngine(std::shared_ptr<MemoryStore> store, Environment environment);
    // Waits for a running capture; pending ones never run.
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Set before the first schedule().
    void setOnStored(StoredCallback callback) { m_onStored = std::move(callback); }
    void setOnLearnedName(NameCallback callback) { m_onLearnedName = std::move(callback); }
    void setOnStoreFailed(StoreFailedCallback callback) { m_onStoreFailed = std::move(callback); }

    // Both return at once; the work happens on the engine's thread.
    void update(CaptureSettings settings);
    // Replaces any capture scheduled before: a burst ends in one capture of the last target. A
    // stream of schedules never puts a capture off for more than kMaxSettle seconds (by the
    // environment's clock), counted from the first schedule after a capture, or from that capture
    // when the schedule came less than kMaxSettle after it: a window that keeps changing is
    // captured every kMaxSettle seconds.
    void schedule(CaptureTarget target, double delay);
    // Blocks until the engine has nothing to do (tests and benchmarks).
    void waitIdle() { m_queue.waitIdle(); }

    // Consecutive lines joined with "\n" into blocks of at most `maxChars` characters; a longer
    // line is a block of its own.
    static std::vector<std::string> blocks(const std::vector<std::string>& lines, std::size_t maxChars);
    // Whether `text` names one of `names` as a whole word, ignoring case; "You" never counts.
    static bool mentions(std::string_view text, const std::set<std::string>& names);

    // Runs one capture on the calling thread (benchmarks); returns the number of chunks stored.
    int captureNow(const CaptureTarget& target);

private:
    struct Segment {
        std::int64_t id = 0;
        TimePoint last;
    };

    // `at`: the moment the capture stands for; the clock's time when absent.
    int capture(const CaptureTarget& target, bool retry, std::optional<TimePoint> at = std::nullopt);
    std::optional<std::string> learnMe(const std::vector<ChatMessage>& messages,
                                       const std::optional<std::string>& chat);
    TimePoint now() const;
    // Where the span of schedules that `requested` joins starts.
    TimePoint settlingStart(TimePoint requested) const;

    std::shared_ptr<MemoryStore> m_store;
    Environment m_env;
    CaptureSettings m_settings;
    std::optional<SerialExecutor::Ticket> m_pending;
    std::optional<TimePoint> m_settlingSince; // the start of the span of schedules not yet served
    std::optional<TimePoint> m_lastServed;    // the last capture a schedule asked for
    std::map<std::string, TimePoint> m_lastCapture;
    std::map<std::string, LineDedup> m_dedup;
    std::map<std::string, Segment> m_segments;
    std::map<std::string, std::set<std::string>> m_partners;
    StoredCallback m_onStored;
    NameCallback m_onLearnedName;
    StoreFailedCallback m_onStoreFailed;
    // Last, so it stops before the state its tasks use goes away.
    SerialExecutor m_queue;
};

} // namespace kivro
