#include "Kivro/AI/EditPanel.h"

#include "Kivro/AI/EditSession.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Well.h"
#include "Kivro/Platform/KeyMonitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kivro {

namespace {

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void colour(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    widget->setPalette(pal);
}
} // namespace

EditPanel::EditPanel(EditSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("editPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Palette::font(11, QFont::DemiBold));
    colour(m_title, Palette::textSecondary());
    header->addWidget(m_title, 1);
    m_navigator = new QWidget(this);
    auto* nav = new QHBoxLayout(m_navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(6);
    m_previous = new IconButton(QStringLiteral("chevron.left"), QStringLiteral("Previous version"), 11,
                                Palette::textSecondary(), m_navigator);
    m_position = new QLabel(m_navigator);
    QFont mono = Palette::font(11);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    m_position->setFont(mono);
    colour(m_position, Palette::textMuted());
    m_next = new IconButton(QStringLiteral("chevron.right"), QStringLiteral("Next version"), 11,
                            Palette::textSecondary(), m_navigator);
    nav->addWidget(m_previous);
    nav->addWidget(m_position);
    nav->addWidget(m_next);
    header->addWidget(m_navigator);
    column->addLayout(header);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_session.step(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_session.step(1); });

    auto* well = new Well(12, this);
    auto* wellFill = new QVBoxLayout(well);
    wellFill->setContentsMargins(10, 10, 10, 10);
    m_scroll = new QScrollArea(well);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("editText"));
    // Captured and generated text is shown as it is, never as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(Palette::font(12.5));
    m_scroll->setWidget(m_text);
    wellFill->addWidget(m_scroll);
    column->addWidget(well, 1);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QString chipStyle =
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 11px;"
                       " padding: 0 9px; min-height: 22px; max-height: 22px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { color: %4; }")
            .arg(rgba(Palette::well()), rgba(Palette::textSecondary()), rgba(Palette::wellHover()),
                 rgba(Palette::textTertiary()));
    for (const QString& suggestion : EditSession::suggestions()) {
        auto* chip = new QPushButton(suggestion, this);
        chip->setFont(Palette::font(11, QFont::Medium));
        chip->setStyleSheet(chipStyle);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::NoFocus);
        connect(chip, &QPushButton::clicked, this, [this, suggestion] {
            m_session.setInstruction(suggestion);
            m_session.submit();
        });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* capsule = new Well(-1, this);
    capsule->setFixedHeight(28);
    auto* inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(10, 0, 10, 0);
    inside->setSpacing(6);
    m_wand = new SymbolImage(11, capsule);
    m_wand->setColor(Palette::accent());
    m_wand->setSymbol(QStringLiteral("wand.and.stars"), false);
    inside->addWidget(m_wand);
    m_field = new QLineEdit(capsule);
    m_field->setObjectName(QStringLiteral("instructionField"));
    m_field->setFrame(false);
    m_field->setFont(Palette::font(12));
    const auto placeholder = [field = m_field] {
        field->setPlaceholderText(QStringLiteral("How should it change? Hold ") +
                                  Platform::keyMonitor().specialKeyName() + QStringLiteral(" to say it."));
    };
    placeholder();
    connect(&Platform::keyMonitor(), &KeyMonitor::specialKeyChanged, m_field, placeholder);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(rgba(Palette::text())));
    inside->addWidget(m_field, 1);
    row->addWidget(capsule, 1);
    m_replace = new PillButton(QStringLiteral("Replace"), QStringLiteral("return"), false, this);
    m_replace->setToolTip(QStringLiteral("Put this version into the field (Ctrl+Return)"));
    row->addWidget(m_replace);
    column->addLayout(row);
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_session.setInstruction(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_session.submit(); });
    connect(m_replace, &QAbstractButton::clicked, this, [this] { m_session.replace(); });
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_replace->isEnabled())
                m_session.replace();
        });
    }

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("editError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Palette::font(11));
    colour(m_error, Palette::gold());
    column->addWidget(m_error);

    // The ellipsis breathes while a rewrite arrives.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.35);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1000);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        QColor c = Palette::accent();
        c.setAlphaF(value.toDouble());
        m_wand->setColor(c);
    });

    connect(&m_session, &EditSession::changed, this, &EditPanel::render);
    render();
}

void EditPanel::render() {
    const EditSession& s = m_session;
    const bool streaming = s.streaming().has_value();
    m_title->setText(s.appName().isEmpty() ? QStringLiteral("Editing")
                                           : QStringLiteral("Editing in ") + s.appName());
    const int count = static_cast<int>(s.versions().size());
    m_navigator->setVisible(count >= 2);
    m_previous->setEnabled(s.index() != 0);
    m_next->setEnabled(s.index() + 1 != count);
    m_position->setText(s.index() == 0 ? QStringLiteral("Original")
                                       : QStringLiteral("%1 of %2").arg(s.index()).arg(count - 1));

    const QString shown = streaming ? *s.streaming() : s.draft();
    if (m_text->text() != shown)
        m_text->setText(shown);
    colour(m_text, streaming ? Palette::textSecondary() : Palette::text());
    if (streaming)
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());

    for (QPushButton* chip : m_chips)
        chip->setEnabled(!streaming);
    m_wand->setSymbol(streaming ? QStringLiteral("ellipsis") : QStringLiteral("wand.and.stars"));
    if (streaming && m_pulse->state() != QAbstractAnimation::Running) {
        m_pulse->start();
    } else if (!streaming && m_pulse->state() == QAbstractAnimation::Running) {
        m_pulse->stop();
        m_wand->setColor(Palette::accent());
    }
    if (m_field->text() != s.instruction())
        m_field->setText(s.instruction());
    // Replace only while it would write: a version beyond the starting text, nothing arriving, and
    // a field still held (after detach there is none).
    m_replace->setEnabled(s.canReplace());
    m_error->setText(s.error().value_or(QString()));
    m_error->setVisible(s.error().has_value());
}

void EditPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

void EditPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_session.detach();
}

} // namespace kivro
