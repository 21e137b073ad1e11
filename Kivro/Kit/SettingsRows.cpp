#include "Kivro/Kit/SettingsRows.h"

#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/SymbolImage.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kivro::SettingsRows {

QVBoxLayout* begin(QWidget* section, const QString& title) {
    auto* column = new QVBoxLayout(section);
    column->addWidget(makeSectionHeader(title, section));
    return column;
}

QLabel* followSaves(SettingChannel& key, QWidget* row, std::function<void()> revert) {
    QWidget* holder = row->parentWidget();
    auto* line = makeCaption(QString(), holder);
    line->setObjectName(QStringLiteral("saveFailure"));
    line->setWordWrap(true);
    QPalette warning = line->palette();
    warning.setColor(QPalette::WindowText, QColor(255, 149, 0));
    line->setPalette(warning);
    line->setForegroundRole(QPalette::WindowText);
    line->hide();
    if (auto* column = qobject_cast<QBoxLayout*>(holder ? holder->layout() : nullptr))
        column->insertWidget(column->indexOf(row) + 1, line);
    QObject::connect(&key, &SettingChannel::saveFailed, line,
                     [line, revert = std::move(revert)](const SaveFailure& failure) {
                         if (revert)
                             revert();
                         line->setText(
                             QStringLiteral("Not saved: %1.").arg(QString::fromStdString(failure.reason())));
                         line->show();
                     });
    QObject::connect(&key, &SettingChannel::changed, line, &QWidget::hide);
    return line;
}

QLabel* addFooter(QWidget* section, const QString& text) {
    auto* footer = makeCaption(text, section);
    footer->setObjectName(QStringLiteral("footer"));
    section->layout()->addWidget(footer);
    return footer;
}

QWidget* symbolLine(const QString& symbol, const QString& text, const QColor* color, QLabel** textLabel,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const QColor tint = color ? *color : row->palette().color(QPalette::PlaceholderText);
    line->addWidget(new SymbolImage(symbol, 12, tint, row), 0, Qt::AlignTop);
    auto* label = makeCaption(text, row);
    if (color) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, *color);
        label->setPalette(pal);
        label->setForegroundRole(QPalette::WindowText);
    }
    line->addWidget(label, 1);
    if (textLabel)
        *textLabel = label;
    return row;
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
