#include "KivroCore/Memory/Capture/CaptureEngine.h"

#include "KivroCore/Memory/Capture/CaptureRules.h"
#include "KivroCore/Memory/Capture/GenericParser.h"
#include "KivroCore/Memory/Capture/MessagingParser.h"
#include "KivroCore/Memory/Capture/Redactor.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Text/BidiMarks.h"
#include "KivroCore/Text/ControlChars.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace kivro {

namespace {

constexpr std::string_view kLog = "memory";

double seconds(TimePoint later, TimePoint earlier) {
    return (later - earlier).count();
}

// Masks one piece of text that is about to be stored; nothing when the masks cannot finish, so
// the text is left out rather than stored partly unchecked.
std::optional<std::string> masked(std::string_view text) {
    try {
        return Redactor::redact(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Control characters and terminal escapes go before anything reads the window: stored text is
// shown again in terminals (the MCP tools' callers), where they would run.
void stripControls(WindowSnapshot& window) {
    window.title = text::strippingControls(window.title);
    if (window.url)
        window.url = text::strippingControls(*window.url);
    for (auto& node : window.nodes)
        node.text = text::strippingControls(node.text);
}

} // namespace

CaptureEngine::CaptureEngine(std::shared_ptr<MemoryStore> store, Environment environment)
    : m_store(std::move(store)), m_env(std::move(environment)) {}

CaptureEngine::~CaptureEngine() = default;

TimePoint CaptureEngine::now() const {
    return m_env.now ? m_env.now() : dates::now();
}

void CaptureEngine::update(CaptureSettings settings) {
    m_queue.post([this, settings = std::move(settings)]() mutable { m_settings = std::move(settings); });
}

void CaptureEngine::schedule(CaptureTarget target, double delay) {
    // Read on the caller's thread: the moment of the request, not of its turn in the queue.
    const TimePoint requested = now();
    m_queue.post([this, target = std::move(target), delay, requested] {
        if (m_pending)
            m_queue.cancel(*m_pending);
        m_pending.reset();
        // A clock set back starts the span again rather than holding captures off until it
        // catches up.
        if (!m_settlingSince || requested < *m_settlingSince)
            m_settlingSince = settlingStart(requested);
        const double left = kMaxSettle - seconds(requested, *m_settlingSince);
        if (left <= 0) {
            m_settlingSince.reset();
            m_lastServed = requested;
            capture(target, true, requested);
            return;
        }
        m_pending = m_queue.postAfter(std::min(delay, left), [this, target] {
            m_pending.reset();
            m_settlingSince.reset();
            const TimePoint at = now();
            m_lastServed = at;
            capture(target, true, at);
        });
    });
}

TimePoint CaptureEngine::settlingStart(TimePoint requested) const {
    // Changes that go on after a capture are still the same stream: the next capture is due
    // kMaxSettle after that one, not after the first change that follows it, or a window that
    // changes every second would be captured only every six or seven.
    if (m_lastServed && requested >= *m_lastServed && seconds(requested, *m_lastServed) < kMaxSettle)
        return *m_lastServed;
    return requested;
}

int CaptureEngine::captureNow(const CaptureTarget& target) {
    return capture(target, false);
}

std::vector<std::string> CaptureEngine::blocks(const std::vector<std::string>& lines, std::size_t maxChars) {
    std::vector<std::string> out;
    std::string current;
    std::size_t currentChars = 0;
    for (const auto& line : lines) {
        const std::size_t chars = text::characterCount(line);
        if (!current.empty() && currentChars + chars + 1 > maxChars) {
            out.push_back(std::move(current));
            current.clear();
            currentChars = 0;
        }
        if (!current.empty()) {
            current += '\n';
            ++currentChars;
        }
        current += line;
        currentChars += chars;
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

bool CaptureEngine::mentions(std::string_view text, const std::set<std::string>& names) {
    const icu::UnicodeString haystack = text::toUnicode(text::caseFolded(text));
    auto isWordChar = [&](int32_t index) {
        return index >= 0 && index < haystack.length() && u_isalnum(haystack.char32At(index));
    };
    for (const auto& name : names) {
        const std::string trimmedName = text::trimmed(name);
        if (trimmedName.empty() || text::equalsIgnoringCase(trimmedName, "you"))
            continue;
        const icu::UnicodeString needle = text::toUnicode(text::caseFolded(trimmedName));
        for (int32_t at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1)) {
            const int32_t end = at + needle.length();
            const int32_t before = at > 0 ? haystack.moveIndex32(at, -1) : -1;
            if (!isWordChar(before) && !isWordChar(end))
                return true;
        }
    }
    return false;
}

std::optional<std::string> CaptureEngine::learnMe(const std::vector<ChatMessage>& messages,
                                                  const std::optional<std::string>& chat) {
    for (const auto& message : messages)
        if (message.fromMe)
            return std::nullopt;
    std::set<std::string> senders;
    for (const auto& message : messages)
        if (message.sender)
            senders.insert(*message.sender);
    // Only a direct chat pairs two people: a group window that happens to show two senders would
    // otherwise make a colleague the user.
    if (senders.size() != 2 || !chat || !senders.contains(*chat))
        return std::nullopt;
    const std::string& a = *senders.begin();
    const std::string& b = *std::next(senders.begin());
    m_partners[a].insert(b);
    m_partners[b].insert(a);
    if (m_partners.size() > 500)
        m_partners.clear();
    for (const auto& name : senders)
        if (auto it = m_partners.find(name); it != m_partners.end() && it->second.size() > 2)
            return name;
    return std::nullopt;
}

int CaptureEngine::capture(const CaptureTarget& target, bool retry, std::optional<TimePoint> when) {
    CaptureSettings settings = m_settings;
    const CaptureAppKind kind = CaptureRules::kind(target.bundleID);
    if (CaptureRules::isDeniedApp(target.bundleID) || settings.excludedApps.contains(target.bundleID))
        return 0;
    if (settings.skippedKinds.contains(kind) && !settings.includedApps.contains(target.bundleID))
        return 0;
    if (m_env.secureInput && m_env.secureInput())
        return 0;
    if (m_env.screenLocked && m_env.screenLocked())
        return 0;
    if (m_env.secondsSinceLastInput) {
        if (auto idle = m_env.secondsSinceLastInput(); idle && *idle >= kIdleLimit)
            return 0;
    }

    const bool messaging = kind == CaptureAppKind::messaging;
    AccessibilityWalkRules::Options options;
    options.withGeometry = messaging;
    options.skipEditable = messaging || kind == CaptureAppKind::mail;
    options.maxNodes = 2000;
    options.maxDepth = 40;
    options.budget = std::chrono::duration<double>(messaging ? 0.4 : 0.15);
    const auto walkStart = std::chrono::steady_clock::now();
    std::optional<WindowSnapshot> window =
        m_env.readWindow ? m_env.readWindow(target.pid, options) : std::nullopt;
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - walkStart)
            .count();
    if (!window)
        return 0;
    stripControls(*window);
    if (window->nodes.empty()) {
        if (retry)
            m_queue.postAfter(kRetryDelay, [this, target] { capture(target, false); });
        return 0;
    }
    if (kind == CaptureAppKind::browser && CaptureRules::isPrivateWindow(window->title))
        return 0;
    if (CaptureRules::isDeniedDomain(CaptureRules::domain(window->url), settings.excludedDomains))
        return 0;

    // What describes the window is stored masked too: titles carry reset links, chats carry names.
    // Direction marks go only once masking has read where they part the text.
    const auto title = masked(window->title);
    std::optional<std::string> chat;
    std::vector<ChatMessage> messages;
    if (messaging) {
        if (title)
            chat = MessagingParser::chatName(text::strippingBidiMarks(*title), target.appName);
        messages = MessagingParser::parse(target.bundleID, window->nodes, settings.me);
        if (auto name = learnMe(messages, chat)) {
            settings.me.insert(*name);
            m_settings.me.insert(*name);
            messages = MessagingParser::parse(target.bundleID, window->nodes, settings.me);
            if (m_onLearnedName)
                m_onLearnedName(*name);
        }
        if (!chat)
            chat = MessagingParser::chatFromSenders(messages);
    }
    if (chat && settings.excludedChats.contains(*chat))
        return 0;

    const std::string key = target.bundleID + "|" + window->title + "|" + chat.value_or("");
    const TimePoint at = when ? *when : now();
    if (auto it = m_lastCapture.find(key);
        it != m_lastCapture.end() && seconds(at, it->second) < kSameKeyGuard)
        return 0;
    m_lastCapture[key] = at;
    if (m_lastCapture.size() >= 401)
        std::erase_if(m_lastCapture, [&](const auto& entry) { return seconds(at, entry.second) >= 600; });

    LineDedup dedup = m_dedup.contains(key) ? m_dedup.at(key) : LineDedup(kLineMemory);
    std::vector<StoreCapture::NewChunk> chunks;
    int refused = 0;
    if (messaging) {
        std::set<std::string> senders;
        for (const auto& message : messages)
            if (message.sender)
                senders.insert(*message.sender);
        const bool quiet = settings.quietLargeGroups && senders.size() >= kLargeGroup;
        for (const auto& message : messages) {
            if (quiet && !message.fromMe && !mentions(text::strippingBidiMarks(message.text), settings.me))
                continue;
            // The whole message is masked before anything else sees it, so a secret spread over
            // its lines is caught whole; its direction marks go after.
            auto text = masked(message.text);
            if (text)
                text = text::strippingBidiMarks(*text);
            std::optional<std::string> sender;
            if (text && message.sender && !(sender = masked(*message.sender)))
                text.reset();
            if (!text) {
                ++refused;
                continue;
            }
            const std::string who = message.fromMe ? "me" : sender.value_or("?");
            if (dedup.fresh({who + "|" + *text}).empty())
                continue;
            chunks.push_back({at, "message", sender, message.fromMe, std::move(*text)});
        }
    } else {
        std::vector<std::string> lines;
        try {
            // All lines at once, before de-duplication and blocks: a private key longer than a
            // block is masked whole and never reaches the store in pieces.
            lines = GenericParser::shown(Redactor::redactLines(GenericParser::lines(window->nodes)));
        } catch (const std::exception&) {
            ++refused;
        }
        const char* chunkKind = kind == CaptureAppKind::mail ? "mail" : "text";
        // Each block is masked again as it will be stored: the line memory trims lines and leaves
        // out those it has seen, so a block can join text that was never side by side when the
        // lines were masked.
        for (const auto& block : blocks(dedup.fresh(lines), kBlockChars)) {
            if (auto text = masked(block))
                chunks.push_back({at, chunkKind, std::nullopt, false, std::move(*text)});
            else
                ++refused;
        }
    }
    m_dedup.insert_or_assign(key, std::move(dedup));
    if (m_dedup.size() > kLineMemoriesKept)
        m_dedup.clear();
    if (refused)
        log::warning(kLog, "left out " + std::to_string(refused) + " pieces the masks could not check");
    if (chunks.empty())
        return 0;

    const std::optional<std::string> storedChat = chat ? masked(*chat) : std::nullopt;
    if (!title || (chat && !storedChat)) {
        log::warning(kLog, "left out a window whose title the masks could not check");
        return 0;
    }
    std::optional<std::string> url;
    if (window->url) {
        try {
            url = Redactor::redactURL(*window->url);
        } catch (const std::exception&) {
            url.reset();
        }
    }

    try {
        std::int64_t segment;
        if (auto it = m_segments.find(key);
            it != m_segments.end() && seconds(at, it->second.last) < kSegmentReuse) {
            segment = it->second.id;
        } else {
            segment =
                m_store->capture().beginSegment(target.bundleID, target.appName, *title, url, storedChat, at);
        }
        m_segments[key] = {segment, at};
        m_store->capture().addChunks(segment, chunks);
    } catch (const StoreError& error) {
        log::error(kLog, std::string("store failed: ") + error.what());
        if (m_onStoreFailed)
            m_onStoreFailed(error);
        return 0;
    } catch (const std::exception& error) {
        log::error(kLog, std::string("store failed: ") + error.what());
        return 0;
    }
    log::info(kLog, "captured " + std::to_string(chunks.size()) + " chunks from " + target.appName + " in " +
                        std::to_string(elapsedMs) + "ms" + (window->truncated ? " (truncated)" : ""));
    if (m_onStored)
        m_onStored(static_cast<int>(chunks.size()), target.appName);
    return static_cast<int>(chunks.size());
}

} // namespace kivro
