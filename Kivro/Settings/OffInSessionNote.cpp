#include "Kivro/Settings/OffInSessionNote.h"

#include "Kivro/Kit/Caption.h"
#include "Kivro/Platform/DesktopScreenshot.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace kivro {

OffInSessionNote::OffInSessionNote(DesktopScreenshot* screenshot, QWidget* parent)
    : QWidget(parent), m_screenshot(screenshot), m_label(makeCaption(QString(), this)) {
    setObjectName(QStringLiteral("offInSessionNote"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    if (m_screenshot)
        connect(m_screenshot, &DesktopScreenshot::offeredChanged, this, &OffInSessionNote::refresh);
    refresh();
}

QString OffInSessionNote::text(const DesktopScreenshot* screenshot) {
    QStringList lines;
    if (screenshot && screenshot->offered() == false)
        lines << QStringLiteral(
            "Pick color and Screen text: in a Wayland session Kivro sees the screen only "
            "through the desktop's screenshot portal, which this desktop does not offer.");
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Off in this session:\n") + lines.join(u'\n');
}

void OffInSessionNote::refresh() {
    const QString note = text(m_screenshot);
    m_label->setText(note);
    setVisible(!note.isEmpty());
}

} // namespace kivro
