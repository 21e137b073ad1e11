#include "Kivro/Pet/HomePanel.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Kit/Palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kivro {

namespace {
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::border()); }
};
} // namespace

HomePanel::HomePanel(NotchState& state, PetModel& pet, PetCorner::Parts parts, const AppActions& actions,
                     QWidget* parent)
    : QWidget(parent), m_actions(actions) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);

    m_corner = new PetCorner(pet, std::move(parts), this);
    m_corner->setFixedWidth(kCornerWidth);
    m_corner->setAnticipating(state.dropTargeted());
    connect(&state, &NotchState::dropTargetedChanged, m_corner, &PetCorner::setAnticipating);
    row->addWidget(m_corner, 0, Qt::AlignTop);
    row->addWidget(new Hairline(this));

    m_cards = new QScrollArea(this);
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards->setWidgetResizable(true);
    m_cards->viewport()->setAutoFillBackground(false);
    row->addWidget(m_cards, 1);
}

void HomePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_cards->widget())
        return;
    // Built on first sight, after every feature has filled its card slot at launch.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const AppActions& actions = m_actions;
    for (const auto* card : {&actions.nowPlayingCard, &actions.eventCard, &actions.todoCard}) {
        if (*card) {
            // Centred, unless the card asks for the column's whole width.
            if (QWidget* widget = (*card)(content))
                column->addWidget(widget, 0,
                                  widget->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag
                                      ? Qt::Alignment()
                                      : Qt::AlignHCenter);
        }
    }
    column->addStretch(1);
    m_cards->setWidget(content);
    // The scroll area paints its content opaque; the notch's black shows through instead.
    content->setAutoFillBackground(false);
}

} // namespace kivro
