#include "Kivro/Dictation/DictationSettingsSection.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/SessionKeys.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Platform/HotKeys.h"
#include "Kivro/Platform/KeyMonitor.h"

#include "KivroCore/AI/DictationStyle.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kivro {

namespace {

// Shows the stored value's entry; a value not among the choices shows none.
void select(QComboBox* box, const QString& value) {
    box->setCurrentIndex(box->findData(value));
}
} // namespace

DictationSettingsSection::DictationSettingsSection(Dictation& dictation, Settings& settings, QWidget* parent)
    : QWidget(parent), m_dictation(dictation), m_settings(settings) {
    setObjectName(QStringLiteral("dictationSettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    column->addWidget(makeSectionHeader(QStringLiteral("Dictation"), this));

    m_engineNote =
        new QLabel(QStringLiteral("Dictation needs a speech engine: install pocketsphinx-en-us."), this);
    m_engineNote->setTextFormat(Qt::PlainText);
    m_engineNote->setWordWrap(true);
    m_engineNote->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_engineNote);

    m_status = makeCaption(QString(), this);
    m_status->setObjectName(QStringLiteral("dictationStatus"));
    column->addWidget(m_status);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    m_style = new QComboBox(this);
    for (DictationStyle style : kAllDictationStyles)
        m_style->addItem(QString::fromStdString(label(style)), QString::fromStdString(toString(style)));
    select(m_style, m_settings.value(Keys::dictationStyle));
    form->addRow(QStringLiteral("Clean-up"), m_style);
    // Only the languages the engine understands are offered; one alone is no choice.
    const std::vector<std::string> understood = m_dictation.languages();
    m_language = new QComboBox(this);
    for (const DictationLanguage& language : dictationLanguages())
        if (understood.empty() ||
            std::find(understood.begin(), understood.end(), language.code) != understood.end())
            m_language->addItem(qs(language.label), qs(language.code));
    select(m_language, m_settings.value(Keys::dictationLanguage));
    form->addRow(QStringLiteral("Language"), m_language);
    form->setRowVisible(m_language, m_language->count() > 1);
    column->addLayout(form);

    m_wordsBlock = new QWidget(this);
    auto* words = new QVBoxLayout(m_wordsBlock);
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(4);
    words->addWidget(new QLabel(QStringLiteral("Custom words"), m_wordsBlock));
    m_words = new QPlainTextEdit(m_wordsBlock);
    m_words->setPlaceholderText(QStringLiteral("Names and jargon, separated by commas"));
    m_words->setPlainText(m_settings.value(Keys::dictationWords));
    const int line = m_words->fontMetrics().lineSpacing();
    const int frame = 2 * (m_words->frameWidth() + int(m_words->document()->documentMargin()));
    m_words->setMinimumHeight(2 * line + frame);
    m_words->setMaximumHeight(4 * line + frame);
    words->addWidget(m_words);
    column->addWidget(m_wordsBlock);
    m_wordsBlock->setVisible(m_dictation.followsCustomWords());

    m_howTo = makeCaption(QString(), this);
    column->addWidget(m_howTo);
    connect(&Platform::keyMonitor(), &KeyMonitor::specialKeyChanged, this,
            &DictationSettingsSection::showHowTo);
    connect(&Platform::hotKeys(), &HotKeys::reachChanged, this, &DictationSettingsSection::showHowTo);
    showHowTo();

    connect(m_style, &QComboBox::activated, this,
            [this] { m_settings.set(Keys::dictationStyle, m_style->currentData().toString()); });
    connect(m_language, &QComboBox::activated, this,
            [this] { m_settings.set(Keys::dictationLanguage, m_language->currentData().toString()); });
    connect(m_words, &QPlainTextEdit::textChanged, this,
            [this] { m_settings.set(Keys::dictationWords, m_words->toPlainText()); });
    connect(&m_dictation, &Dictation::statusChanged, this, &DictationSettingsSection::showStatus);
    showStatus();
    showEngineNote();
}

void DictationSettingsSection::showEvent(QShowEvent* event) {
    showEngineNote();
    QWidget::showEvent(event);
}

void DictationSettingsSection::showHowTo() {
    const QString name = Platform::keyMonitor().specialKeyName();
    const HotKeys& keys = Platform::hotKeys();
    QString text =
        QStringLiteral("Hold ") + name +
        QStringLiteral(" and talk, then let go. Double-tap and hold for hands-free, and tap to stop. ");
    if (!SessionKeys::kivroKeyEverywhere(keys))
        text += SessionKeys::kivroKeyNote(name, keys) +
                QStringLiteral(" The shortcut that starts and finishes dictation from any app: %1. ")
                    .arg(SessionKeys::text(SessionKeys::action("dictate"), keys));
    text += QStringLiteral("Your voice is transcribed on this computer and never leaves it.");
    if (const std::vector<std::string> understood = m_dictation.languages(); understood.size() == 1)
        text += QStringLiteral(" The speech engine here understands only ") +
                QString::fromStdString(dictationLanguageName(understood.front())) + QLatin1Char('.');
    m_howTo->setText(text);
}

void DictationSettingsSection::showStatus() {
    const auto& status = m_dictation.status();
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
}

void DictationSettingsSection::showEngineNote() {
    m_engineNote->setVisible(!m_dictation.hasModel());
}

} // namespace kivro
