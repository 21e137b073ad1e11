#include "Kivro/Shelf/RenameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kivro {

RenameDialog::RenameDialog(const QString& name, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Kivro"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(QStringLiteral("Rename \u201C") + name + QStringLiteral("\u201D"), this);
    message->setTextFormat(Qt::PlainText);
    layout->addWidget(message);
    m_field = new QLineEdit(name, this);
    m_field->setObjectName(QStringLiteral("renameField"));
    m_field->setFixedSize(280, 24);
    layout->addWidget(m_field);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    rename->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_field->setFocus();
    // Once the dialog is up, so the focus-in does not select the whole name afterwards.
    QTimer::singleShot(0, m_field,
                       [field = m_field, length = baseLength(name)] { field->setSelection(0, length); });
}

int RenameDialog::baseLength(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? static_cast<int>(name.size()) : static_cast<int>(dot);
}

std::optional<QString> RenameDialog::ask(const QString& name) {
    RenameDialog dialog(name);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.field()->text();
}

} // namespace kivro
