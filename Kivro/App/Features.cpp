#include "Kivro/App/Features.h"
#include "Kivro/App/FocusTimerPlug.h"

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
#include "Kivro/App/ShellPlug.h"
#include "Kivro/Base/AIClient.h"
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
#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shelf/ShelfPanel.h"
#include "Kivro/Shell/NotchController.h"

namespace kivro {

Features::Features(NotchController& notch, QObject* parent) : QObject(parent), m_notch(notch) {}

Features::~Features() = default;

EditSession& Features::editSession() {
    if (!m_editSession) {
        m_editSession = std::make_unique<EditSession>(AIClient::shared());
        m_editSession->setDictation(&Dictation::shared());
        connect(m_editSession.get(), &EditSession::petSignal, &PetModel::shared(), &PetModel::send);
        m_editSession->setNotchHooks([this] { m_notch.open(NotchTab::edit, true); },
                                     [this] { m_notch.collapseAll(); });
    }
    return *m_editSession;
}

WriteAction& Features::writeAction() {
    if (!m_writeAction) {
        m_writeAction = std::make_unique<WriteAction>(AIClient::shared());
        connect(m_writeAction.get(), &WriteAction::petSignal, &PetModel::shared(), &PetModel::send);
    }
    return *m_writeAction;
}

void Features::plugIntoNotch() {
    addNotchPages(m_notch.pages());
}

void Features::addNotchPages(NotchPages& pages) {
    addNotchPet(pages);
    pages.add(NotchTab::home,
              [](NotchState& state, QWidget* parent) { return new HomePanel(state, parent); });
    pages.add(NotchTab::agents,
              [](NotchState&, QWidget* parent) { return new AgentsPanel(AgentHub::shared(), parent); });
    pages.add(NotchTab::edit,
              [this](NotchState&, QWidget* parent) { return new EditPanel(editSession(), parent); });
    pages.add(NotchTab::clipboard, [](NotchState& state, QWidget* parent) {
        return new ClipboardPanel(state, ClipboardModel::shared(), parent);
    });
    pages.add(NotchTab::chat, [](NotchState&, QWidget* parent) {
        return new ChatPanel(ChatModel::shared(), ReminderStore::shared(), parent);
    });
    pages.add(NotchTab::tools, [](NotchState&, QWidget* parent) {
        return new ToolsPanel(petShare(PetModel::shared()), makeFocusTimerCard(nullptr), parent);
    });
    pages.add(NotchTab::shelf, [](NotchState& state, QWidget* parent) {
        return new ShelfPanel(state, ShelfModel::shared(), parent);
    });

    QuickTools::setNotch(&m_notch);
    Onboarding::setNotch(&m_notch);
}

void Features::addSettingsPages(SettingsPages& pages, Settings& settings) {
    addPetSettings(pages, settings);
    addMediaSettings(pages, settings);
    addClipboardSettings(pages, settings);
    addAISettings(pages);
    addDictationSettings(pages);
    addRoutinesSettings(pages, settings);
    addMemorySettings(pages);
    addAgentsSettings(pages);
    addCalendarSettings(pages, settings);
    addFocusTimerSettings(pages, settings);
}

} // namespace kivro
