#include "Kivro/Kit/Card.h"

#include "Kivro/Kit/Palette.h"

#include <QVBoxLayout>

#include <cmath>

namespace kivro {

Card::Card(QWidget* content, double padding, QWidget* parent) : QWidget(parent), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    const int pad = static_cast<int>(std::lround(padding));
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(0);
    layout->addWidget(content, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Card::paintEvent(QPaintEvent*) {
    Palette::paintWell(this);
}

} // namespace kivro
