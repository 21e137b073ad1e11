#include "Kivro/Kit/EmptyState.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PrimaryButton.h"
#include "Kivro/Kit/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kivro {

namespace {
QLabel* centredLine(const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = Palette::label(QString(), font, color, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    outer->addStretch(1);
    m_block = new QWidget(this);
    m_block->setObjectName(QStringLiteral("emptyBlock"));
    auto* column = new QVBoxLayout(m_block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_symbol = new SymbolImage(symbol, 40, Palette::textSecondary(), m_block);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    m_title = centredLine(Palette::font(18, QFont::Bold), Palette::text(), m_block);
    m_title->setObjectName(QStringLiteral("title"));
    column->addWidget(m_title);
    m_detail = centredLine(Palette::font(13), Palette::textSecondary(), m_block);
    m_detail->setObjectName(QStringLiteral("description"));
    column->addWidget(m_detail);
    // Centred between two stretches, the block takes the pane's width up to a comfortable line
    // length: a wrapped line left to its size hint would make a narrow column instead.
    m_block->setMaximumWidth(kBlockWidth);
    auto* across = new QHBoxLayout;
    across->addStretch(1);
    across->addWidget(m_block, 1000);
    across->addStretch(1);
    outer->addLayout(across);
    outer->addStretch(1);
    setSymbol(symbol);
    setTitle(title);
    setDetail(detail);
}

void EmptyState::setSymbol(const QString& symbol) {
    m_symbol->setSymbol(symbol, false);
    m_symbol->setVisible(!symbol.isEmpty());
}

void EmptyState::setTitle(const QString& title) {
    m_title->setText(title);
}

void EmptyState::setDetail(const QString& detail) {
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
}

QAbstractButton* EmptyState::setAction(const QString& title) {
    if (!m_action) {
        m_action = new PrimaryButton(title, m_block);
        m_action->setObjectName(QStringLiteral("action"));
        auto* column = static_cast<QVBoxLayout*>(m_block->layout());
        column->addSpacing(8);
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    m_action->setText(title);
    return m_action;
}

} // namespace kivro
