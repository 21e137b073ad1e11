#include "Kivro/Kit/SettingsRows.h"

#include "Kivro/Kit/Caption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kivro::SettingsRows {

QVBoxLayout* begin(QWidget* section, const QString& title) {
    auto* column = new QVBoxLayout(section);
    column->addWidget(makeSectionHeader(title, section));
    return column;
}

QLabel* addFooter(QWidget* section, const QString& text) {
    auto* footer = makeCaption(text, section);
    footer->setObjectName(QStringLiteral("footer"));
    section->layout()->addWidget(footer);
    return footer;
}

QWidget* valueRow(const QString& title, const QString& value, QWidget* parent, QLabel** valueLabel) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(title, row));
    line->addStretch(1);
    auto* label = new QLabel(value, row);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(label);
    if (valueLabel)
        *valueLabel = label;
    return row;
}

} // namespace kivro::SettingsRows
