#include "Kivro/Pet/SkinEditor.h"

#include "Kivro/Kit/AppLook.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "KivroCore/Support/Files.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivro {

namespace {

constexpr double kPreviewSide = 88;
constexpr int kPreviewPadding = 6;
const char* const kFace = "#16161A";

QColor fromHex(const char* text) {
    const auto rgb = PetSkin::rgb(std::string(text));
    return rgb ? QColor::fromRgbF(static_cast<float>(rgb->red), static_cast<float>(rgb->green),
                                  static_cast<float>(rgb->blue))
               : QColor(Qt::black);
}

// One preview: the pet on a black rounded tile.
class PreviewTile final : public QWidget {
public:
    PreviewTile(PetModel& model, SkinLibrary& skins, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kPreviewPadding, kPreviewPadding, kPreviewPadding, kPreviewPadding);
        pet = new TukView(model, skins, this);
        pet->setSide(kPreviewSide);
        layout->addWidget(pet);
    }
    TukView* pet;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

QString swatchStyle(const QColor& color) {
    return QStringLiteral("QPushButton { background: %1; border: 1px solid palette(mid); border-radius: 4px; "
                          "min-width: 44px; min-height: 20px; }")
        .arg(color.name());
}

} // namespace

std::string skinHex(const QColor& color) {
    const QColor srgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    return PetSkin::hex(srgb.redF(), srgb.greenF(), srgb.blueF());
}

SkinEditor::SkinEditor(SkinLibrary& library, PetModel& pet, QWidget* parent)
    : QDialog(parent), m_library(library),
      m_pet(pet), m_colors{fromHex("#B8F28A"), fromHex("#5BB84A"), fromHex("#A6F25C"), fromHex("#FF6FA5")} {
    setWindowTitle(QStringLiteral("Make a Skin"));
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* heading = new QLabel(QStringLiteral("Make a Skin"), this);
    QFont headline = heading->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    heading->setFont(headline);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    auto* previews = new QHBoxLayout;
    previews->setSpacing(18);
    previews->addStretch(1);
    const auto& characters = allCharacters();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        auto* tile = new PreviewTile(m_pet, m_library, this);
        TukView* view = tile->pet;
        view->setMood(Mood::happy);
        view->setGenome(pet.genome());
        view->setStage(pet.brain().stats.stage());
        view->setHat(pet.hat());
        view->setCharacter(characters[i]);
        view->setLively(true);
        m_previews[i] = view;
        previews->addWidget(tile);
    }
    previews->addStretch(1);
    column->addLayout(previews);

    auto* form = new QFormLayout;
    m_name = new QLineEdit(QStringLiteral("My Tuk"), this);
    form->addRow(QStringLiteral("Name"), m_name);
    const std::array<const char*, 4> labels{"Case top", "Case bottom", "Screen glow", "Cheeks"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* swatch = new QPushButton(this);
        swatch->setAutoDefault(false);
        swatch->setAccessibleName(QString::fromLatin1(labels[i]));
        connect(swatch, &QPushButton::clicked, this, [this, i] { pick(static_cast<Swatch>(i)); });
        m_swatches[i] = swatch;
        form->addRow(QString::fromLatin1(labels[i]), swatch);
    }
    column->addLayout(form);

    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, QColor(0xE5, 0x48, 0x4D));
    m_error->setPalette(red);
    QFont caption = m_error->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_error->setFont(caption);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_saveAndShare = new QPushButton(QStringLiteral("Save && Share\u2026"), this);
    m_saveAndShare->setAutoDefault(false);
    connect(m_saveAndShare, &QPushButton::clicked, this, [this] { save(true); });
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_saveAndShare);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &SkinEditor::refresh);
    refresh();
}

PetSkin SkinEditor::skin() const {
    return PetSkin({.id = std::nullopt,
                    .name = m_name->text().toStdString(),
                    .author = std::nullopt,
                    .bodyTop = skinHex(color(Swatch::top)),
                    .bodyBottom = skinHex(color(Swatch::bottom)),
                    .face = std::string(kFace),
                    .cheeks = skinHex(color(Swatch::cheeks)),
                    .glow = skinHex(color(Swatch::glow))});
}

QColor SkinEditor::color(Swatch swatch) const {
    return m_colors[static_cast<std::size_t>(swatch)];
}

void SkinEditor::setColor(Swatch swatch, const QColor& color) {
    if (!color.isValid())
        return;
    m_colors[static_cast<std::size_t>(swatch)] = color.toRgb();
    refresh();
}

void SkinEditor::pick(Swatch swatch) {
    const QColor picked = AppLook::pickColour(color(swatch), this, swatchButton(swatch)->accessibleName());
    setColor(swatch, picked);
}

void SkinEditor::refresh() {
    for (std::size_t i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setStyleSheet(swatchStyle(m_colors[i]));
    const PetSkin current = skin();
    for (TukView* view : m_previews)
        view->setSkin(current);
}

void SkinEditor::save(bool share) {
    PetSkin saved;
    try {
        saved = m_library.save(skin());
    } catch (const std::exception& e) {
        m_error->setText(QString::fromUtf8(e.what()));
        m_error->show();
        return;
    }
    m_error->clear();
    m_error->hide();
    m_pet.setSkinID(QString::fromStdString(saved.id));
    if (share)
        m_library.share(saved);
    accept();
}

} // namespace kivro
