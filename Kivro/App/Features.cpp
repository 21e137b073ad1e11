#include "Kivro/App/Features.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/App/AIPlug.h"
#include "Kivro/App/AgentsPlug.h"
#include "Kivro/App/CalendarPlug.h"
#include "Kivro/App/ChatPlug.h"
#include "Kivro/App/ClipboardPlug.h"
#include "Kivro/App/DictationPlug.h"
#include "Kivro/App/FocusTimerPlug.h"
#include "Kivro/App/MediaPlug.h"
#include "Kivro/App/MemoryPlug.h"
#include "Kivro/App/PetPlug.h"

#include "Kivro/AI/EditPanel.h"
#include "Kivro/AI/EditSession.h"
#include "Kivro/AI/WriteAction.h"
#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentsPanel.h"
#include "Kivro/App/ShelfPlug.h"
#include "Kivro/App/ShellPlug.h"
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ChatPanel.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Clipboard/ClipboardPanel.h"
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Media/ToolsPanel.h"
#include "Kivro/Pet/HomePanel.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shelf/ShelfPanel.h"
#include "Kivro/Shell/NotchController.h"

namespace kivro {

Features::Features(AppParts& parts, NotchController& notch, QObject* parent)
    : QObject(parent), m_parts(parts), m_notch(notch) {}

Features::~Features() = default;

EditSession& Features::editSession() {
    if (!m_editSession) {
        m_editSession = makeEditSession(m_parts);
        m_editSession->setDictation(&m_parts.dictation());
        connect(m_editSession.get(), &EditSession::petSignal, &m_parts.pet(), &PetModel::send);
        m_editSession->setNotchHooks([this] { m_notch.open(NotchTab::edit, true); },
                                     [this] { m_notch.collapseAll(); });
    }
    return *m_editSession;
}

WriteAction& Features::writeAction() {
    if (!m_writeAction) {
        m_writeAction = makeWriteAction(m_parts);
        connect(m_writeAction.get(), &WriteAction::petSignal, &m_parts.pet(), &PetModel::send);
    }
    return *m_writeAction;
}

void Features::plugIntoNotch() {
    addNotchPages(m_notch.pages());
}

void Features::addNotchPages(NotchPages& pages) {
    addNotchPet(m_parts, pages);
    pages.add(NotchTab::home,
              [this](NotchState& state, QWidget* parent) { return makeHomePanel(m_parts, state, parent); });
    pages.add(NotchTab::agents, [this](NotchState&, QWidget* parent) {
        return new AgentsPanel(m_parts.agentHub(), m_parts.actions(), parent);
    });
    pages.add(NotchTab::edit,
              [this](NotchState&, QWidget* parent) { return new EditPanel(editSession(), parent); });
    pages.add(NotchTab::clipboard, [this](NotchState& state, QWidget* parent) {
        return new ClipboardPanel(state, m_parts.clipboard(), m_parts.actions(), parent);
    });
    pages.add(NotchTab::chat, [this](NotchState&, QWidget* parent) {
        return new ChatPanel(m_parts.chat(), m_parts.reminders(), m_parts.notchStatus(),
                             chatDictationRoute(m_parts), parent);
    });
    pages.add(NotchTab::tools, [this](NotchState&, QWidget* parent) {
        return makeToolsPanel(m_parts, m_parts.pet(), makeFocusTimerCard(m_parts, nullptr), parent);
    });
    pages.add(NotchTab::shelf, [this](NotchState& state, QWidget* parent) {
        return new ShelfPanel(state, m_parts.shelf(), m_parts.fileActions(), parent);
    });
}

void Features::addSettingsPages(AppParts& parts, SettingsPages& pages) {
    Settings& settings = parts.settings();
    addPetSettings(parts, pages, settings);
    addMediaSettings(parts, pages, settings);
    addClipboardSettings(parts, pages, settings);
    addAISettings(parts, pages);
    addDictationSettings(parts, pages);
    addRoutinesSettings(pages, settings);
    addMemorySettings(parts, pages, settings);
    addAgentsSettings(parts, pages);
    addCalendarSettings(parts, pages, settings);
    addFocusTimerSettings(pages, settings);
}

} // namespace kivro
