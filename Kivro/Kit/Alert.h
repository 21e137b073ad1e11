#pragma once

#include <QString>

class QMessageBox;

namespace kivro {

// A warning alert that names what went wrong and, below, its cause, both read as plain text (a
// cause may quote a path or a pet's name). Shown at once without blocking; it deletes itself when
// closed. It stays above other windows: it answers something done in the notch, which is above them.
QMessageBox* openAlert(const QString& text, const QString& cause);

} // namespace kivro
