#include "Kivro/Kit/Alert.h"

#include <QLabel>
#include <QMessageBox>

namespace kivro {

QMessageBox* openAlert(const QString& text, const QString& cause) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kivro"), text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(cause);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace kivro
