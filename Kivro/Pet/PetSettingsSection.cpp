#include "Kivro/Pet/PetSettingsSection.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/SettingsRows.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/RarityChip.h"
#include "Kivro/Pet/SkinEditor.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/DesktopSession.h"
#include "KivroCore/Mascot/Species.h"
#include "KivroCore/Mascot/Wardrobe.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace kivro {

namespace {

QString characterLabel(PetCharacter character) {
    switch (character) {
    case PetCharacter::classic:
        return QStringLiteral("Classic");
    case PetCharacter::retro:
        return QStringLiteral("Compact");
    case PetCharacter::candy:
        return QStringLiteral("Candy");
    }
    return {};
}

bool askUnbox(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* unbox = box.addButton(QStringLiteral("Unbox"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == unbox;
}

// Replaces the picker's rows only when they differ, so a refresh never closes an open list.
void fill(QComboBox* box, const std::vector<std::pair<QString, QString>>& items) {
    bool same = box->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == items[static_cast<std::size_t>(i)].first &&
               box->itemData(i).toString() == items[static_cast<std::size_t>(i)].second;
    if (same)
        return;
    box->clear();
    for (const auto& [text, id] : items)
        box->addItem(text, id);
}

// "1 day", "2 days".
QString counted(qint64 count, const QString& one, const QString& many) {
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

QLabel* valueLabel(QWidget* parent) {
    auto* value = new QLabel(parent);
    value->setTextFormat(Qt::PlainText);
    value->setForegroundRole(QPalette::PlaceholderText);
    return value;
}

} // namespace

PetSettingsSection::PetSettingsSection(PetModel& pet, SkinLibrary& skins, Settings& settings, HUDModel& hud,
                                       QWidget* parent)
    : QWidget(parent), m_pet(pet), m_skins(skins), m_settings(settings), m_hud(hud) {
    m_confirm = [this](const QString& title, const QString& message) {
        return askUnbox(this, title, message);
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(makeSectionHeader(QStringLiteral("Pet"), this));

    // 1. The preview: the pet on black, then who it is.
    auto* previewRow = new QHBoxLayout;
    previewRow->setSpacing(14);
    auto* stage = new QFrame(this);
    stage->setObjectName(QStringLiteral("petStage"));
    stage->setStyleSheet(QStringLiteral("QFrame#petStage { background: black; border-radius: 12px; }"));
    auto* stageLayout = new QVBoxLayout(stage);
    stageLayout->setContentsMargins(6, 6, 6, 6);
    m_preview = new TukView(m_pet, m_skins, stage);
    m_preview->setSide(60);
    m_preview->setLively(true);
    m_preview->setLook([] { return 0.0; }, [] { return 0.0; });
    m_preview->installEventFilter(this);
    m_preview->setCursor(Qt::PointingHandCursor);
    stageLayout->addWidget(m_preview);
    previewRow->addWidget(stage, 0, Qt::AlignVCenter);
    auto* who = new QVBoxLayout;
    who->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    titleRow->addWidget(m_title);
    m_chip = new RarityChip(pet.genome().rarity(), pet.genome().shiny, this);
    titleRow->addWidget(m_chip);
    titleRow->addStretch(1);
    who->addLayout(titleRow);
    m_counters = makeCaption(QString(), this);
    who->addWidget(m_counters);
    previewRow->addLayout(who, 1);
    column->addLayout(previewRow);

    // One form, so that every picker and value starts at the same edge.
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    // 2. Name.
    m_name = new QLineEdit(this);
    m_name->setObjectName(settingName(Keys::petName));
    m_name->setText(m_settings.value(Keys::petName));
    form->addRow(QStringLiteral("Name"), m_name);
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_settings.set(Keys::petName, text); });
    // 3. Character.
    m_character = new QComboBox(this);
    for (PetCharacter character : allCharacters())
        m_character->addItem(characterLabel(character), static_cast<int>(character));
    form->addRow(QStringLiteral("Character"), m_character);
    connect(m_character, &QComboBox::activated, this, [this](int index) {
        m_pet.setCharacter(static_cast<PetCharacter>(m_character->itemData(index).toInt()));
    });
    // 4. Skin.
    m_skin = new QComboBox(this);
    form->addRow(QStringLiteral("Skin"), m_skin);
    connect(m_skin, &QComboBox::activated, this, [this](int index) {
        const QString id = m_skin->itemData(index).toString();
        m_pet.setSkinID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });

    // 5. Skin buttons, under the skin picker.
    auto* skinButtonRow = new QWidget(this);
    auto* skinButtons = new QHBoxLayout(skinButtonRow);
    skinButtons->setContentsMargins(0, 0, 0, 0);
    m_makeSkin = new QPushButton(QStringLiteral("Make a Skin\u2026"), skinButtonRow);
    m_import = new QPushButton(QStringLiteral("Import\u2026"), skinButtonRow);
    m_shareSkin = new QPushButton(skinButtonRow);
    m_deleteSkin = new QPushButton(QStringLiteral("Delete"), skinButtonRow);
    for (QPushButton* b : {m_makeSkin, m_import, m_shareSkin, m_deleteSkin})
        skinButtons->addWidget(b);
    skinButtons->addStretch(1);
    form->addRow(QString(), skinButtonRow);
    connect(m_makeSkin, &QPushButton::clicked, this, &PetSettingsSection::showSkinEditor);
    connect(m_import, &QPushButton::clicked, this, [this] { importSkin(m_skins, window()); });
    connect(m_shareSkin, &QPushButton::clicked, this, [this] {
        if (auto skin = m_skins.skin(m_pet.skinID()))
            m_skins.share(*skin);
    });
    connect(m_deleteSkin, &QPushButton::clicked, this, [this] {
        if (auto skin = m_skins.skin(m_pet.skinID()))
            m_skins.remove(*skin);
    });

    // 6. Hat; 7. the next hat to earn; 8. streak.
    m_hat = new QComboBox(this);
    form->addRow(QStringLiteral("Hat"), m_hat);
    connect(m_hat, &QComboBox::activated, this, [this](int index) {
        if (auto hat = hatFromString(m_hat->itemData(index).toString().toStdString()))
            m_pet.setHat(*hat);
    });
    m_nextHat = valueLabel(this);
    m_nextHatRow = m_nextHat;
    form->addRow(QStringLiteral("Next hat"), m_nextHat);
    m_streak = valueLabel(this);
    form->addRow(QStringLiteral("Streak"), m_streak);
    m_form = form;
    column->addLayout(form);

    // 9–11. Behaviour.
    m_showPet = new QCheckBox(QStringLiteral("Show pet"), this);
    m_showPet->setObjectName(settingName(Keys::petHidden));
    m_showPet->setChecked(!m_settings.value(Keys::petHidden));
    column->addWidget(m_showPet);
    connect(m_showPet, &QCheckBox::toggled, this, [this](bool on) { m_settings.set(Keys::petHidden, !on); });
    SettingsRows::followSaves(m_settings, m_showPet, Keys::petHidden, [this] {
        const QSignalBlocker block(m_showPet);
        m_showPet->setChecked(!m_settings.value(Keys::petHidden));
    });
    m_quiet = new QCheckBox(QStringLiteral("Quiet mode"), this);
    m_quiet->setObjectName(settingName(Keys::petQuiet));
    m_quiet->setChecked(m_settings.value(Keys::petQuiet));
    column->addWidget(m_quiet);
    connect(m_quiet, &QCheckBox::toggled, this, [this](bool on) { m_settings.set(Keys::petQuiet, on); });
    SettingsRows::followSaves(m_settings, m_quiet, Keys::petQuiet, [this] {
        const QSignalBlocker block(m_quiet);
        m_quiet->setChecked(m_settings.value(Keys::petQuiet));
    });
    // Under its switch, as every switch's caption is.
    m_footer = makeCaption(QString(), this);
    m_footer->setContentsMargins(24, 0, 0, 0);
    column->addWidget(m_footer);
    m_typing = new QCheckBox(QStringLiteral("React when I type"), this);
    m_typing->setObjectName(settingName(Keys::reactToTyping));
    m_typing->setChecked(m_settings.value(Keys::reactToTyping));
    column->addWidget(m_typing);
    auto* typingCaption =
        makeCaption(QStringLiteral("Bounces along as you type anywhere. Needs Accessibility; only "
                                   "counts key presses, never which keys."),
                    this);
    if (DesktopSession::isWayland()) {
        m_typing->setEnabled(false);
        typingCaption->setText(QStringLiteral(
            "Off in this Wayland session: Wayland lets no app see the keys pressed in other apps."));
        typingCaption->setObjectName(QStringLiteral("offInThisSession"));
    }
    typingCaption->setContentsMargins(24, 0, 0, 0);
    column->addWidget(typingCaption);
    connect(m_typing, &QCheckBox::toggled, this, [this](bool on) {
        if (m_settings.set(Keys::reactToTyping, on) && m_prompt)
            m_prompt(on);
    });
    SettingsRows::followSaves(m_settings, m_typing, Keys::reactToTyping, [this] {
        const QSignalBlocker block(m_typing);
        m_typing->setChecked(m_settings.value(Keys::reactToTyping));
    });

    // 12. Card and rehatch.
    auto* actions = new QHBoxLayout;
    m_shareCard = new QPushButton(QStringLiteral("Share Pet Card\u2026"), this);
    m_rehatch = new QPushButton(QStringLiteral("Unbox a New Computer\u2026"), this);
    actions->addWidget(m_shareCard);
    actions->addStretch(1);
    actions->addWidget(m_rehatch);
    column->addLayout(actions);
    connect(m_shareCard, &QPushButton::clicked, this, [this] { PetCard::share(m_pet, m_skins, m_hud); });
    connect(m_rehatch, &QPushButton::clicked, this, &PetSettingsSection::askRehatch);

    for (auto signal : {&PetModel::genomeChanged, &PetModel::brainChanged, &PetModel::moodChanged,
                        &PetModel::hatChanged, &PetModel::characterChanged, &PetModel::skinIDChanged})
        connect(&m_pet, signal, this, &PetSettingsSection::refresh);
    connect(&m_skins, &SkinLibrary::customChanged, this, &PetSettingsSection::refresh);
    m_settings.watch(Keys::petName, this, [this] { refresh(); });
    m_settings.watch(Keys::petHidden, this, [this] { refresh(); });
    m_settings.watch(Keys::petQuiet, this, [this] { refresh(); });
    m_settings.watch(Keys::reactToTyping, this, [this] { refresh(); });
    refresh();
}

void PetSettingsSection::askRehatch() {
    const QString message =
        m_pet.name() + QStringLiteral(", their level and their stats are replaced by a fresh "
                                      "computer in a random colour. This can't be undone.");
    if (m_confirm && m_confirm(QStringLiteral("Unbox a new computer?"), message))
        m_pet.rehatch();
}

void PetSettingsSection::showSkinEditor() {
    auto* editor = new SkinEditor(m_skins, m_pet, window());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    editor->open();
}

bool PetSettingsSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_preview && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_preview->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        m_pet.send(MascotSignal::petted());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PetSettingsSection::refresh() {
    const MascotStats& stats = m_pet.brain().stats;
    const PetGenome& genome = m_pet.genome();
    m_preview->setMood(m_pet.mood());
    m_preview->setGenome(genome);
    m_preview->setStage(stats.stage());
    m_preview->setHat(m_pet.hat());
    m_title->setText(qs(displayName(genome.species)) + QStringLiteral(" \u00B7 Level ") +
                     QString::number(stats.level()));
    m_chip->set(genome.rarity(), genome.shiny);
    m_counters->setText(
        counted(stats.filesKivroed, QStringLiteral("file kivroed"), QStringLiteral("files kivroed")) +
        QStringLiteral(" \u00B7 ") + counted(stats.burps, QStringLiteral("burp"), QStringLiteral("burps")) +
        QStringLiteral(" \u00B7 petted %1\u00D7").arg(stats.pets));
    const QString stored = m_settings.value(Keys::petName);
    if (m_name->text() != stored)
        m_name->setText(stored);
    {
        const QSignalBlocker block(m_character);
        m_character->setCurrentIndex(m_character->findData(static_cast<int>(m_pet.character())));
    }
    refreshSkins();
    refreshHats();
    m_streak->setText(counted(stats.streak, QStringLiteral("day"), QStringLiteral("days")) +
                      QStringLiteral(" (best %1)").arg(stats.longestStreak));
    {
        const QSignalBlocker a(m_showPet), b(m_quiet), c(m_typing);
        m_showPet->setChecked(!m_settings.value(Keys::petHidden));
        m_quiet->setChecked(m_settings.value(Keys::petQuiet));
        m_typing->setChecked(m_settings.value(Keys::reactToTyping));
    }
    m_footer->setText(QStringLiteral("Quiet mode keeps ") + m_pet.name() +
                      QStringLiteral(" calm: no dancing or playful reactions."));
}

void PetSettingsSection::refreshSkins() {
    const QSignalBlocker block(m_skin);
    std::vector<std::pair<QString, QString>> items{
        {qs(displayName(m_pet.genome().species)) + QStringLiteral(" (species colours)"), QString()}};
    for (const PetSkin& skin : PetSkin::builtIn())
        items.emplace_back(qs(skin.name), qs(skin.id));
    for (const PetSkin& skin : m_skins.custom())
        items.emplace_back(qs(skin.name), qs(skin.id));
    fill(m_skin, items);
    const int index = m_pet.skinID() ? m_skin->findData(*m_pet.skinID()) : 0;
    m_skin->setCurrentIndex(std::max(index, 0));

    const std::optional<PetSkin> worn = m_skins.skin(m_pet.skinID());
    m_shareSkin->setVisible(worn.has_value());
    if (worn)
        m_shareSkin->setText(QStringLiteral("Share \u201C") + qs(worn->name) +
                             QStringLiteral("\u201D\u2026"));
    const auto& custom = m_skins.custom();
    m_deleteSkin->setVisible(worn && std::find(custom.begin(), custom.end(), *worn) != custom.end());
}

void PetSettingsSection::refreshHats() {
    const TimePoint now = dates::fromReferenceSeconds(Platform::clock().date());
    const Calendar calendar = Calendar::current();
    const std::vector<Hat> owned = Wardrobe::owned(m_pet.brain().stats, now, calendar);
    {
        const QSignalBlocker block(m_hat);
        std::vector<std::pair<QString, QString>> items;
        for (Hat hat : owned)
            items.emplace_back(qs(kivro::title(hat)), qs(toString(hat)));
        fill(m_hat, items);
        m_hat->setCurrentIndex(std::max(0, m_hat->findData(qs(toString(m_pet.hat())))));
    }
    std::optional<Hat> next;
    for (Hat hat : allHats()) {
        if (!isSeasonal(hat) && std::find(owned.begin(), owned.end(), hat) == owned.end()) {
            next = hat;
            break;
        }
    }
    m_form->setRowVisible(m_nextHat, next.has_value());
    if (next)
        m_nextHat->setText(qs(kivro::title(*next)) + QStringLiteral(": ") + qs(requirement(*next)));
}

} // namespace kivro
