#include "Kivro/Pet/UnboxStep.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PrimaryButton.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/RarityChip.h"
#include "Kivro/Pet/UnboxScene.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Mascot/UnboxPhase.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kivro {

namespace {

constexpr double kPickerWidth = 300;
constexpr double kNameWidth = 170;
constexpr double kTitleSize = 22;
constexpr double kSmallestTitleSize = 17;

QLabel* label(const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* l = Palette::label(QString(), font, color, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The segmented picker's look on the tour's black page.
const char* kSegmentStyle = R"(
QPushButton { color: #EDEEF0; background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.10);
              padding: 4px 0; }
QPushButton:checked { color: black; background: #A6F25C; border-color: #A6F25C; }
QPushButton#first { border-top-left-radius: 7px; border-bottom-left-radius: 7px; }
QPushButton#last { border-top-right-radius: 7px; border-bottom-right-radius: 7px; }
)";

} // namespace

UnboxStep::UnboxStep(std::function<void()> next, PetModel& pet, const SkinLibrary& skins, Settings& settings,
                     QWidget* parent)
    : QWidget(parent), m_next(std::move(next)), m_pet(pet), m_settings(settings) {
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::black);
    page.setColor(QPalette::WindowText, Palette::text());
    setPalette(page);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignCenter);

    m_scene = new UnboxScene(pet, skins, this);
    column->addWidget(m_scene, 0, Qt::AlignHCenter);
    connect(m_scene, &UnboxScene::tapped, this, [this] {
        if (m_revealed)
            m_pet.send(MascotSignal::petted());
    });

    // Before the reveal.
    m_before = new QWidget(this);
    auto* before = new QVBoxLayout(m_before);
    before->setContentsMargins(0, 0, 0, 0);
    before->setSpacing(12);
    m_title = label(Palette::font(24, QFont::Bold), Palette::text(), m_before);
    m_title->setText(QStringLiteral("Your new computer has arrived."));
    before->addWidget(m_title);
    auto* subtitle = label(Palette::font(13.5), Palette::textSecondary(), m_before);
    subtitle->setText(QStringLiteral("A tiny computer wants to move into your notch."));
    before->addWidget(subtitle);
    before->addSpacing(6);
    m_openButton = new PrimaryButton(QStringLiteral("Open the box"), m_before);
    before->addWidget(m_openButton, 0, Qt::AlignHCenter);
    connect(m_openButton, &QAbstractButton::clicked, this, &UnboxStep::open);
    column->addWidget(m_before);

    // After the reveal.
    m_after = new QWidget(this);
    auto* after = new QVBoxLayout(m_after);
    after->setContentsMargins(0, 0, 0, 0);
    after->setSpacing(12);
    // The chip sits beside the title while both fit on one line, else on a line of its own below it
    // (a limited edition's title is long; see placeTitle).
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(10);
    m_revealTitle = label(Palette::font(kTitleSize, QFont::Bold), Palette::text(), m_after);
    m_chip = new RarityChip(pet.genome().rarity(), pet.genome().shiny, m_after);
    m_titleRow->addStretch(1);
    m_titleRow->addWidget(m_revealTitle, 0, Qt::AlignVCenter);
    m_titleRow->addWidget(m_chip, 0, Qt::AlignVCenter);
    m_titleRow->addStretch(1);
    after->addLayout(m_titleRow);
    m_chipRow = new QHBoxLayout;
    after->addLayout(m_chipRow);
    m_rarityLine = label(Palette::font(13), Palette::textSecondary(), m_after);
    after->addWidget(m_rarityLine);

    auto* picker = new QWidget(m_after);
    picker->setFixedWidth(static_cast<int>(kPickerWidth));
    picker->setStyleSheet(QString::fromLatin1(kSegmentStyle));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_characters = new QButtonGroup(this);
    m_characters->setExclusive(true);
    const auto& all = allCharacters();
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto* segment = new QPushButton(qs(kivro::title(all[i])), picker);
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::TabFocus);
        segment->setFont(Palette::font(12, QFont::Medium));
        if (i == 0)
            segment->setObjectName(QStringLiteral("first"));
        else if (i + 1 == all.size())
            segment->setObjectName(QStringLiteral("last"));
        m_characters->addButton(segment, static_cast<int>(i));
        segments->addWidget(segment, 1);
    }
    connect(m_characters, &QButtonGroup::idClicked, this,
            [this](int id) { m_pet.setCharacter(allCharacters().at(static_cast<std::size_t>(id))); });
    after->addWidget(picker, 0, Qt::AlignHCenter);

    after->addSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    m_name = new QLineEdit(m_after);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setFixedWidth(static_cast<int>(kNameWidth));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { color: #EDEEF0; background: rgba(255,255,255,0.08); "
                                         "border: 1px solid rgba(255,255,255,0.18); border-radius: 6px; "
                                         "padding: 4px 6px; }"));
    m_name->setText(settings.value(Keys::petName));
    // Every keystroke is the pet's name; an empty one reads as "Tuk" wherever the name is shown.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_settings.set(Keys::petName, text); });
    m_done = new PrimaryButton(QStringLiteral("That's my computer"), m_after);
    connect(m_done, &QAbstractButton::clicked, this, &UnboxStep::finish);
    nameRow->addStretch(1);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_done);
    nameRow->addStretch(1);
    after->addLayout(nameRow);
    column->addWidget(m_after);
    m_after->hide();

    connect(&pet, &PetModel::characterChanged, this, &UnboxStep::refreshReveal);
    connect(&pet, &PetModel::genomeChanged, this, &UnboxStep::refreshReveal);
    refreshReveal();
}

UnboxStep::~UnboxStep() = default;

void UnboxStep::open() {
    if (m_opened)
        return;
    m_opened = true;
    m_title->setText(QStringLiteral("Unboxing\u2026"));
    m_openButton->setEnabled(false);
    m_scene->setOpenedAt(Platform::clock().now());
    m_revealTimer = Platform::clock().schedule(UnboxPhase::kRevealAfter, false, [this] { reveal(); });
}

void UnboxStep::reveal() {
    m_revealTimer.reset();
    if (m_revealed)
        return;
    m_revealed = true;
    m_before->hide();
    m_after->show();
    refreshReveal();
    m_done->setFocus();
    m_pet.send(MascotSignal::celebrate());
}

void UnboxStep::refreshReveal() {
    const PetGenome& genome = m_pet.genome();
    m_revealTitle->setText(qs(unboxTitle(genome, m_pet.character())));
    m_chip->set(genome.rarity(), genome.shiny);
    m_rarityLine->setText(qs(unboxRarityLine(genome)));
    placeTitle();
    const auto& all = allCharacters();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == m_pet.character())
            m_characters->button(static_cast<int>(i))->setChecked(true);
}

void UnboxStep::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTitle();
}

void UnboxStep::placeTitle() {
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    if (room <= 0)
        return;
    // A title too long for the page is set smaller, down to a floor; below that it wraps.
    QFont font = Palette::font(kTitleSize, QFont::Bold);
    int title = QFontMetrics(font).horizontalAdvance(m_revealTitle->text());
    if (title > room) {
        font = Palette::font(std::max(kSmallestTitleSize, kTitleSize * room / title - 0.5), QFont::Bold);
        title = QFontMetrics(font).horizontalAdvance(m_revealTitle->text());
    }
    m_revealTitle->setFont(font);
    const bool wraps = title > room;
    m_revealTitle->setWordWrap(wraps);
    m_revealTitle->setMinimumWidth(wraps ? room : 0);
    m_revealTitle->setMaximumWidth(wraps ? room : QWIDGETSIZE_MAX);

    const bool together = title + m_titleRow->spacing() + m_chip->sizeHint().width() <= room;
    m_titleRow->removeWidget(m_chip);
    m_chipRow->removeWidget(m_chip);
    if (together)
        m_titleRow->insertWidget(2, m_chip, 0, Qt::AlignVCenter);
    else
        m_chipRow->addWidget(m_chip, 0, Qt::AlignHCenter);
}

void UnboxStep::keyPressEvent(QKeyEvent* event) {
    // The page's default action: Return presses "That's my computer" once the pet is revealed,
    // also from the name field, which passes Return on.
    if (m_revealed && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UnboxStep::finish() {
    if (m_next)
        m_next();
}

} // namespace kivro
