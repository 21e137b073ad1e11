#include "Kivro/Memory/NoticeLine.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QToolButton>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcMemoryEdits, "com.nelu.kivro.memory")

const QColor kWarning(0xFF, 0x95, 0x00);
} // namespace

NoticeLine::NoticeLine(QMargins margins, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notice"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(margins);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("noticeBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#noticeBox { background: rgba(255, 149, 0, 30); border-radius: 8px; }"));
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    m_text = Palette::label(QString(), Palette::font(12), Palette::text(), box);
    auto* icon = new SymbolImage(QStringLiteral("exclamationmark.triangle"), 13, kWarning, box);
    // As high as the text's first line, so the symbol sits beside it however the text wraps.
    icon->setFixedHeight(m_text->fontMetrics().height());
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    m_close = new QToolButton(box);
    m_close->setObjectName(QStringLiteral("closeNotice"));
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setIcon(Symbols::tinted(QStringLiteral("xmark"), 10, Palette::textSecondary()));
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, &NoticeLine::clear);
    hide();
}

void NoticeLine::say(const QString& text) {
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

void NoticeLine::clear() {
    say(QString());
}

NoticeLine* NoticeLine::around(const QWidget* where) {
    for (const QWidget* view = where; view; view = view->parentWidget())
        if (auto* line = view->findChild<NoticeLine*>(QString(), Qt::FindDirectChildrenOnly))
            return line;
    return nullptr;
}

void NoticeLine::report(const QWidget* where, const QString& text, const QString& failure, HUDModel* hud) {
    const QString message = failure.isEmpty() ? text : text + QStringLiteral(": ") + failure;
    // The text names what the user changed (a to-do's title, a person): captured text, which
    // default logs never hold; the reason is the system's own.
    qCWarning(lcMemoryEdits).noquote() << "a change made in Memory wasn't saved:"
                                       << (failure.isEmpty() ? QStringLiteral("no reason given") : failure);
    qCDebug(lcMemoryEdits).noquote() << message;
    if (NoticeLine* line = around(where)) {
        line->say(message);
        return;
    }
    if (hud)
        hud->show({QStringLiteral("exclamationmark.triangle.fill"), std::nullopt, text, kWarning}, 4);
}

} // namespace kivro
