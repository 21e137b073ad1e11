#include "Kivro/Pet/PetCorner.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetBinding.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Pet/WardrobeMenu.h"
#include "KivroCore/Mascot/PetSkin.h"
#include "KivroCore/Mascot/Species.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace kivro {

namespace {
// Names come from the user and from skin files: "&" must not become a mnemonic.
QString menuText(const QString& s) {
    QString out = s;
    return out.replace('&', QStringLiteral("&&"));
}

QLabel* plainLabel(const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFont mono(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(static_cast<int>(size + 0.5));
    font.setWeight(weight);
    return font;
}

class ExperienceBar final : public QWidget {
public:
    ExperienceBar(PetModel& pet, QWidget* parent) : QWidget(parent), m_pet(pet) {
        setFixedHeight(static_cast<int>(PetCorner::kBarHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = PetCorner::kBarHeight;
        auto capsule = [h](double w) {
            QPainterPath p;
            p.addRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
            return p;
        };
        painter.fillPath(capsule(width()), Palette::well());
        painter.fillPath(capsule(PetCorner::experienceWidth(width(), m_pet.brain().stats.levelProgress())),
                         Palette::accent());
    }

private:
    PetModel& m_pet;
};
} // namespace

PetCorner::PetCorner(PetModel& pet, Parts parts, QWidget* parent)
    : QWidget(parent), m_pet_model(pet), m_parts(std::move(parts)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    m_pet = new TukView(pet, m_parts.skins, this);
    m_pet->setSide(kPetSide);
    m_pet->setLively(true);
    followPet(*m_pet, pet);
    m_pet->installEventFilter(this);
    m_pet->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_pet, 0, Qt::AlignHCenter);

    m_placeholder = new SymbolImage(26, this);
    m_placeholder->setSymbol(QStringLiteral("eye.slash"), false);
    m_placeholder->setColor(Palette::textTertiary());
    m_placeholder->setFixedHeight(static_cast<int>(kPetSide));
    column->addWidget(m_placeholder, 0, Qt::AlignHCenter);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    m_name = new ElidedLabel(QString(), Palette::font(12.5, QFont::DemiBold), Palette::text(), this);
    m_name->setObjectName(QStringLiteral("name"));
    // As wide as the name, centred by the stretches; narrower where the column ends, with "…".
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_shiny = plainLabel(Palette::font(10), Palette::gold(), this);
    m_shiny->setText(QStringLiteral("✦"));
    nameRow->addStretch(1);
    nameRow->addWidget(m_name, 0, Qt::AlignVCenter);
    nameRow->addWidget(m_shiny, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    column->addLayout(nameRow);

    m_species = plainLabel(Palette::font(10), Palette::textMuted(), this);
    column->addWidget(m_species, 0, Qt::AlignHCenter);

    auto* levelBlock = new QVBoxLayout;
    levelBlock->setSpacing(3);
    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(0);
    m_level = plainLabel(mono(10, QFont::DemiBold), Palette::accent(), this);
    m_count = plainLabel(mono(9.5, QFont::Normal), Palette::textMuted(), this);
    levelRow->addWidget(m_level);
    levelRow->addStretch(1);
    levelRow->addWidget(m_count);
    levelBlock->addLayout(levelRow);
    m_bar = new ExperienceBar(pet, this);
    levelBlock->addWidget(m_bar);
    column->addLayout(levelBlock);
    column->addStretch(1);

    connect(&pet, &PetModel::genomeChanged, this, &PetCorner::refresh);
    connect(&pet, &PetModel::brainChanged, this, &PetCorner::refresh);
    m_parts.settings.watch(Keys::petHidden, this, [this] { refresh(); });
    m_parts.settings.watch(Keys::petName, this, [this] { refresh(); });
    refresh();
}

bool PetCorner::petHidden() const {
    return m_parts.settings.value(Keys::petHidden);
}

double PetCorner::experienceWidth(double width, double progress) {
    return std::max(3.0, width * std::clamp(progress, 0.0, 1.0));
}

void PetCorner::setAnticipating(bool on) {
    m_pet->setAnticipating(on);
}

void PetCorner::refresh() {
    const bool hidden = petHidden();
    m_pet->setVisible(!hidden);
    m_placeholder->setVisible(hidden);
    const QString name = m_pet_model.name();
    m_name->setText(name);
    m_pet->setToolTip(Qt::convertFromPlainText(QStringLiteral("Pet ") + name, Qt::WhiteSpaceNoWrap));
    const PetGenome& genome = m_pet_model.genome();
    m_shiny->setVisible(genome.shiny);
    m_species->setText(QString::fromStdString(displayName(genome.species)) + QStringLiteral(" · ") +
                       qs(toString(genome.rarity())));
    const MascotStats& stats = m_pet_model.brain().stats;
    m_level->setText(QStringLiteral("Lv %1").arg(stats.level()));
    // A count of nothing says nothing: it shows from the first file dropped on the notch.
    m_count->setText(QStringLiteral("%1 kivroed").arg(stats.filesKivroed));
    m_count->setVisible(stats.filesKivroed > 0);
    m_count->setToolTip(QStringLiteral("Files dropped on the notch"));
    m_bar->update();
}

QMenu* PetCorner::buildMenu(QWidget* parent) {
    if (petHidden())
        return nullptr;
    PetModel& pet = m_pet_model;
    auto* menu = new QMenu(parent);
    connect(menu->addAction(menuText(QStringLiteral("Pet ") + pet.name())), &QAction::triggered, menu,
            [&pet] { pet.send(MascotSignal::petted()); });

    QMenu* characters = menu->addMenu(QStringLiteral("Character"));
    for (PetCharacter character : allCharacters()) {
        QAction* item = characters->addAction(qs(title(character)));
        if (character == pet.character()) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        connect(item, &QAction::triggered, menu, [&pet, character] { pet.setCharacter(character); });
    }

    QMenu* skins = menu->addMenu(QStringLiteral("Skin"));
    QAction* species = skins->addAction(QStringLiteral("Species colours"));
    if (!pet.skinID()) {
        species->setCheckable(true);
        species->setChecked(true);
    }
    connect(species, &QAction::triggered, menu, [&pet] { pet.setSkinID(std::nullopt); });
    SkinLibrary& library = m_parts.skins;
    std::vector<PetSkin> all = PetSkin::builtIn();
    all.insert(all.end(), library.custom().begin(), library.custom().end());
    for (const PetSkin& skin : all) {
        const QString id = QString::fromStdString(skin.id);
        QAction* item = skins->addAction(menuText(QString::fromStdString(skin.name)));
        if (pet.skinID() == id) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        connect(item, &QAction::triggered, menu, [&pet, id] { pet.setSkinID(id); });
    }
    if (const auto worn = library.skin(pet.skinID())) {
        skins->addSeparator();
        connect(
            skins->addAction(menuText(QStringLiteral("Share \u201C") + QString::fromStdString(worn->name) +
                                      QStringLiteral("\u201D\u2026"))),
            &QAction::triggered, menu, [&library, skin = *worn] { library.share(skin); });
    }

    auto* wardrobe = new WardrobeMenu(pet, menu);
    menu->addMenu(wardrobe);
    menu->addSeparator();
    connect(
        menu->addAction(menuText(QStringLiteral("Share ") + pet.name() + QStringLiteral("'s Card\u2026"))),
        &QAction::triggered, menu, [this] { PetCard::share(m_pet_model, m_parts.skins, m_parts.hud); });
    QMenu* clips = menu->addMenu(QStringLiteral("Make a Clip"));
    for (ClipStudio::Scene scene : ClipStudio::allScenes())
        connect(clips->addAction(qs(ClipStudio::title(scene))), &QAction::triggered, menu,
                [this, scene] { m_parts.clips().start(scene); });
    connect(menu->addAction(QStringLiteral("Record My Notch (6 s)\u2026")), &QAction::triggered, menu,
            [this] { m_parts.recorder().record(6); });
    return menu;
}

bool PetCorner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pet && !petHidden()) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            m_pet->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            m_pet_model.send(MascotSignal::petted());
            return true;
        }
        // The pet's own menu answers a right click on it: the press must not reach the notch,
        // which would open the app's menu on top.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            if (QMenu* menu = buildMenu(this)) {
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kivro
