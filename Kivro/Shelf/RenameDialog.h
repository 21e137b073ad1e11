#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;

namespace kivro {

// The modal "Rename “name”" dialog: one field holding the name with the part before the extension
// selected, so typing replaces the base name and keeps the extension.
class RenameDialog final : public QDialog {
    Q_OBJECT
public:
    explicit RenameDialog(const QString& name, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }

    // Shows the dialog for `name`; the text typed, or nothing when cancelled.
    static std::optional<QString> ask(const QString& name);
    // How many UTF-16 units of `name` come before its extension.
    static int baseLength(const QString& name);

private:
    QLineEdit* m_field;
};

} // namespace kivro
