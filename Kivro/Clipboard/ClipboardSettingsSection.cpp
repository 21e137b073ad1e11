#include "Kivro/Clipboard/ClipboardSettingsSection.h"

#include "Kivro/Base/SessionKeys.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/SettingsRows.h"
#include "Kivro/Platform/HotKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivro {

ClipboardSettingsSection::ClipboardSettingsSection(Settings& settings, ClipboardModel& clipboard,
                                                   QWidget* parent)
    : QWidget(parent), m_clipboard(clipboard) {
    QVBoxLayout* column = SettingsRows::begin(this, QStringLiteral("Clipboard"));
    SettingsRows::addToggle(settings, this, Keys::clipboardEnabled, QStringLiteral("Keep clipboard history"));
    column->addWidget(SettingsRows::valueRow(QStringLiteral("Open clipboard"), QString(), this, &m_key));
    connect(&Platform::hotKeys(), &HotKeys::reachChanged, this, &ClipboardSettingsSection::showKey);
    showKey();
    m_clearHistory = new QPushButton(QStringLiteral("Clear History (keeps pinned)"), this);
    m_clearHistory->setObjectName(QStringLiteral("clearHistory"));
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(m_clearHistory);
    clearRow->addStretch(1);
    column->addLayout(clearRow);
    connect(m_clearHistory, &QPushButton::clicked, this, [this] { m_clipboard.clearUnpinned(); });
    connect(&clipboard, &ClipboardModel::historyChanged, this, &ClipboardSettingsSection::refresh);
    SettingsRows::addFooter(this,
                            QStringLiteral("Stored only on this computer. Items that password managers mark "
                                           "as concealed are never saved."));
    refresh();
}

void ClipboardSettingsSection::showKey() {
    m_key->setText(SessionKeys::text(SessionKeys::action("clipboard"), Platform::hotKeys()));
}

void ClipboardSettingsSection::refresh() {
    m_clearHistory->setEnabled(!m_clipboard.history().items.empty());
}

} // namespace kivro
