#include "Kivro/Base/PasteQueue.h"

#include "Kivro/Platform/KeySender.h"
#include "Kivro/Platform/RemoteKeyboard.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Platform/WindowSystem.h"
#include "KivroCore/Clipboard/ClipboardMarkers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

namespace kivro {

Q_LOGGING_CATEGORY(lcPaste, "com.nelu.kivro.paste")

PasteQueue::PasteQueue(QObject* parent) : QObject(parent) {}

PasteQueue::~PasteQueue() = default;

void PasteQueue::finishNow() {
    std::deque<Request> waiting;
    waiting.swap(m_queue);
    m_step.cancel();
    if (m_current)
        restore();
    for (auto& request : waiting)
        if (request.done)
            request.done(Result::notPasted);
}

bool PasteQueue::safeForTerminal(std::string_view text) {
    return text.find_first_of("\n\r") == std::string_view::npos;
}

void PasteQueue::enqueue(Request request) {
    m_queue.push_back(std::move(request));
    if (!m_current)
        startNext();
}

void PasteQueue::startNext() {
    if (m_current || m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_run;
    m_keysSent = false;
    m_reads.reset();
    if (m_current->terminal && !safeForTerminal(m_current->text)) {
        qCInfo(lcPaste) << "text with a line break is not pasted into a terminal";
        finish(Result::notPasted);
        return;
    }
    if (!qGuiApp) {
        finish(Result::notPasted);
        return;
    }
    if (m_current->window)
        Platform::windowSystem().activate(*m_current->window);

    save(0);
}

// The user's clipboard is read whole before it is taken: an owner that answers late is waited for
// off the GUI thread, and one that does not answer keeps its clipboard, since what it holds could
// not be given back.
void PasteQueue::save(int attempt) {
    m_saved.clear();
    SystemClipboard& clipboard = Platform::systemClipboard();
    const std::uint64_t changes = clipboard.changeCount();
    SystemClipboard::ContentsReader reader = clipboard.contentsReader();
    if (reader.atHand) {
        saved(reader.read(), changes, attempt);
        return;
    }
    QPointer<PasteQueue> self(this);
    QThreadPool::globalInstance()->start(
        [read = std::move(reader.read), self, run = m_run, changes, attempt] {
            std::optional<Saved> saved = read();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, run, changes, attempt, saved = std::move(saved)]() mutable {
                    if (self && self->m_current && self->m_run == run)
                        self->saved(std::move(saved), changes, attempt);
                },
                Qt::QueuedConnection);
        });
}

void PasteQueue::saved(std::optional<Saved> saved, std::uint64_t changes, int attempt) {
    SystemClipboard& clipboard = Platform::systemClipboard();
    if (!saved) {
        qCInfo(lcPaste) << "the clipboard's owner does not answer; not pasted, so its contents stay";
        finish(Result::clipboardSilent);
        return;
    }
    // A copy made while the clipboard was read is what the user has now.
    if (clipboard.changeCount() != changes) {
        if (attempt + 1 < kSaveAttempts) {
            save(attempt + 1);
        } else {
            qCInfo(lcPaste) << "the clipboard keeps changing; not pasted";
            finish(Result::notPasted);
        }
        return;
    }
    m_saved = std::move(*saved);

    auto* offer = new CountedOffer;
    m_reads = offer->reads();
    offer->setText(QString::fromStdString(m_current->text));
    // The same markers the clipboard history looks for, so the offer is never recorded.
    for (const auto& [type, data] : ClipboardMarkers::concealedOffer())
        offer->setData(QString::fromStdString(type), QByteArray::fromStdString(data));
    // Kivro's own writes are not copies the history records, nor do they raise the change count:
    // a count that moved before the restore is someone's copy, which wins over the restore.
    clipboard.write(offer);
    m_offered = clipboard.changeCount();
    m_step.start(kSettle, [this] { afterSettle(); });
}

void PasteQueue::afterSettle() {
    waitForModifiers(0);
}

void PasteQueue::waitForModifiers(double waited) {
    // Keys sent while the user still holds Ctrl+Alt of the hot key would make another chord.
    if (waited < kModifierWait && Platform::keySender().modifiersHeld()) {
        m_step.start(kModifierPoll, [this, waited] { waitForModifiers(waited + kModifierPoll); });
        return;
    }
    checkFocus(0);
}

void PasteQueue::checkFocus(double waited) {
    if (!m_current->element && !m_current->window) {
        sendKeys();
        return;
    }
    auto retryOrGiveUp = [this, waited] {
        if (waited + kFocusPoll <= kFocusWait) {
            m_step.start(kFocusPoll, [this, waited] { checkFocus(waited + kFocusPoll); });
        } else {
            qCInfo(lcPaste) << "the captured field lost the focus; not pasted";
            restore();
        }
    };
    auto byWindow = [this] {
        const auto active = Platform::windowSystem().activeWindow();
        return !m_current->window || (active && *active == *m_current->window);
    };
    if (!m_current->element) {
        if (byWindow())
            sendKeys();
        else
            retryOrGiveUp();
        return;
    }
    QPointer<PasteQueue> self(this);
    Platform::accessibility().focusOf(
        m_current->element, [self, byWindow, retryOrGiveUp](Accessibility::Focus focus) {
            if (!self || !self->m_current)
                return;
            // Apps that report no focus at all: the captured window being active is enough.
            const bool ok = focus == Accessibility::Focus::focused ||
                            (focus == Accessibility::Focus::unknown && byWindow());
            if (ok)
                self->sendKeys();
            else
                retryOrGiveUp();
        });
}

void PasteQueue::sendKeys() {
    std::vector<std::pair<unsigned, KeySender::Key>> chords;
    if (m_current->selectAllFirst && !m_current->terminal)
        chords.emplace_back(KeySender::control, KeySender::Key::a);
    m_readsAtKeys = m_reads->load();
    chords.emplace_back(m_current->terminal ? KeySender::control | KeySender::shift : KeySender::control,
                        KeySender::Key::v);
    if (m_current->remote) {
        sendRemote(std::move(chords));
        return;
    }
    KeySender& keys = Platform::keySender();
    bool ok = true;
    for (const auto& [modifiers, key] : chords)
        ok = ok && keys.send(modifiers, key);
    keysSent(ok);
}

void PasteQueue::sendRemote(std::vector<std::pair<unsigned, KeySender::Key>> chords) {
    if (chords.empty()) {
        keysSent(true);
        return;
    }
    const auto [modifiers, key] = chords.front();
    chords.erase(chords.begin());
    QPointer<PasteQueue> self(this);
    Platform::remoteKeyboard().send(modifiers, key, [self, run = m_run, chords](bool sent) {
        if (!self || !self->m_current || self->m_run != run)
            return;
        if (sent)
            self->sendRemote(chords);
        else
            self->keysSent(false);
    });
}

void PasteQueue::keysSent(bool ok) {
    m_keysSent = ok;
    m_handling = Handling::unknown;
    m_waited = 0;
    if (ok)
        askWhenHandled();
    m_step.start(kRestoreDelay, [this] { restoreOnceTaken(kRestoreDelay, false); });
}

// Once the app has handled what came before the ping, the keys included, an app that has not asked
// for the text by then never will. While it is busy, the text stays on offer for it to take.
void PasteQueue::askWhenHandled() {
    std::optional<WindowSystem::WindowId> window = m_current->window;
    if (!window)
        window = Platform::windowSystem().activeWindow();
    if (!window || m_current->remote)
        return;
    m_handling = Handling::asked;
    QPointer<PasteQueue> self(this);
    Platform::windowSystem().whenHandled(*window, kBusyLatest, [self, run = m_run](bool answered) {
        if (!self || !self->m_current || self->m_run != run || self->m_handling != Handling::asked)
            return;
        self->m_handling = answered ? Handling::handled : Handling::unknown;
        self->m_handledAt = self->m_waited;
    });
}

// An app asks for the text when it handles the key, which a busy one does late: the user's clipboard
// back before then would be what it pastes.
void PasteQueue::restoreOnceTaken(double waited, bool askedBefore) {
    m_waited = waited;
    const bool asked = taken();
    if (!m_keysSent || !offerStillOn() || askedBefore || (asked && waited <= kRestoreDelay)) {
        restore();
        return;
    }
    if (!asked) {
        const bool handled = m_handling == Handling::handled && waited + 1e-9 >= m_handledAt + kRestoreDelay;
        const double latest = m_handling == Handling::asked ? kBusyLatest : kRestoreLatest;
        if (handled || waited + 1e-9 >= latest) {
            qCInfo(lcPaste) << "no app asked for the pasted text; the clipboard is given back";
            restore();
            return;
        }
    }
    const double next = asked ? kReadGrace : kReadPoll;
    m_step.start(next, [this, waited, next, asked] { restoreOnceTaken(waited + next, asked); });
}

bool PasteQueue::taken() const {
    return m_reads && m_reads->load() > m_readsAtKeys;
}

bool PasteQueue::offerStillOn() const {
    return m_offered && Platform::systemClipboard().changeCount() == *m_offered;
}

void PasteQueue::restore() {
    const bool stillOurs = offerStillOn();
    m_offered.reset();
    if (stillOurs) {
        if (m_saved.empty()) {
            Platform::systemClipboard().write(nullptr);
        } else {
            auto* back = new QMimeData;
            for (const auto& [format, data] : m_saved)
                back->setData(format, data);
            Platform::systemClipboard().write(back);
        }
    }
    m_saved.clear();
    finish(!m_keysSent ? Result::notPasted : taken() ? Result::pasted : Result::notTaken);
}

void PasteQueue::finish(Result result) {
    auto done = std::move(m_current->done);
    m_current.reset();
    if (done)
        done(result);
    startNext();
}

} // namespace kivro
