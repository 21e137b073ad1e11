#include "Kivro/Settings/SettingsView.h"

#include "Kivro/AI/AISettingsSection.h"
#include "Kivro/Agents/AgentsSettingsSection.h"
#include "Kivro/Chat/RoutinesSettingsSection.h"
#include "Kivro/Dictation/DictationSettingsSection.h"
#include "Kivro/MemoryViews/MemorySettingsSection.h"
#include "Kivro/Settings/Settings.h"
#include "KivroCore/Support/Version.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kivro {

SettingsView::SettingsView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    m_sections = new QVBoxLayout;
    layout->addLayout(m_sections);
    m_sections->addWidget(new AISettingsSection(this));
    m_sections->addWidget(new DictationSettingsSection(this));
    m_sections->addWidget(new AgentsSettingsSection(this));
    m_sections->addWidget(new RoutinesSettingsSection(Settings::shared(), this));
    m_sections->addWidget(new MemorySettingsSection(this));
    layout->addStretch(1);
    auto* footer = new QLabel(QStringLiteral("Kivro %1").arg(QString::fromUtf8(kVersion)), this);
    footer->setObjectName("version");
    footer->setTextFormat(Qt::PlainText);
    footer->setAlignment(Qt::AlignHCenter);
    footer->setEnabled(false);
    layout->addWidget(footer);
}

} // namespace kivro
