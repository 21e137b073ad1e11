#include "Kivro/Agents/PermissionCard.h"

#include "Kivro/Agents/AgentIcon.h"
#include "Kivro/Base/CoreText.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "KivroCore/Text/Unicode.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace kivro {

namespace {
QLabel* plain(const QString& value, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
    return label;
}

// The detail in full width, wrapped anywhere, so a long command without spaces is never cut off
// unseen; selectable for copying, never editable. Where the card is short it scrolls rather than
// push the answer buttons out of sight.
class DetailBox final : public QTextEdit {
public:
    DetailBox(const QString& text, const QFont& font, QWidget* parent) : QTextEdit(parent) {
        setReadOnly(true);
        setAcceptRichText(false);
        setFont(font);
        setPlainText(text);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 6px; margin: 4px 1px; }"
            "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 2px; min-height: "
            "12px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setViewportMargins(0, 0, 0, 0);
        document()->setDocumentMargin(8);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
        QPalette pal = palette();
        pal.setColor(QPalette::Text, Palette::text());
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        fitHeight();
    }

    QSize sizeHint() const override { return {100, m_height}; }
    QSize minimumSizeHint() const override {
        const int twoLines =
            qCeil(2 * QFontMetricsF(font()).lineSpacing() + 2 * document()->documentMargin());
        return {0, std::min(m_height, twoLines)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        fitHeight();
    }
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath well;
            well.addRoundedRect(QRectF(viewport()->rect()), 9, 9);
            painter.fillPath(well, QColor(255, 255, 255, qRound(255 * 0.05)));
        }
        QTextEdit::paintEvent(event);
    }

private:
    void fitHeight() {
        QTextDocument measure;
        measure.setDefaultFont(font());
        measure.setDocumentMargin(document()->documentMargin());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        measure.setDefaultTextOption(wrap);
        measure.setPlainText(toPlainText());
        measure.setTextWidth(width());
        const int height = qCeil(measure.size().height());
        if (height == m_height)
            return;
        m_height = height;
        setMaximumHeight(height);
        updateGeometry();
    }

    int m_height = 0;
};

QFont mono(double size) {
    QFont font = Palette::font(size);
    font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
    return font;
}
} // namespace

int PermissionCard::secondsLeft(TimePoint created, TimePoint now) {
    const double left = std::chrono::duration<double>(created - now).count() + AgentHub::promptTimeout;
    return std::max(0, static_cast<int>(std::trunc(left)));
}

QString PermissionCard::detailLines(const std::string& detail, bool& cut) {
    cut = text::characterCount(detail) >= kDetailCharacters;
    QStringList lines =
        qs(detail).split(QRegularExpression(QStringLiteral("\r\n|[\n\r\u000b\u000c\u0085\u2028\u2029]")));
    if (lines.size() > kDetailLines) {
        lines = lines.mid(0, kDetailLines);
        cut = true;
    }
    QString shown = lines.join(QLatin1Char('\n'));
    if (cut)
        shown += QStringLiteral("\u2026");
    return shown;
}

PermissionCard::PermissionCard(AgentHub& hub, AgentHub::PermissionPrompt prompt, int more, QWidget* parent)
    : QWidget(parent), m_hub(hub), m_prompt(std::move(prompt)) {
    setObjectName(QStringLiteral("permissionCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(9);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new AgentIcon(m_prompt.source, this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = new ElidedLabel(this->title(), Palette::font(13, QFont::DemiBold), Palette::text(), this);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    titles->addWidget(
        new ElidedLabel(qs(m_prompt.project), Palette::font(11), Palette::textSecondary(), this));
    header->addLayout(titles, 1);
    m_countdown = plain(countdownText(), mono(10.5), Palette::textMuted(), this);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    header->addWidget(m_countdown, 0, Qt::AlignVCenter);
    column->addLayout(header);

    if (m_prompt.detail) {
        m_detail = new DetailBox(detailLines(*m_prompt.detail, m_detailCut), mono(11), this);
        m_detail->setObjectName(QStringLiteral("detail"));
        if (m_detailCut)
            m_detail->setToolTip(qs(*m_prompt.detail));
        column->addWidget(m_detail);
    }
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* allow = new PillButton(QStringLiteral("Allow"), QStringLiteral("checkmark"), true, this);
    auto* deny = new PillButton(QStringLiteral("Deny"), QStringLiteral("xmark"), false, this);
    auto* terminal =
        new PillButton(QStringLiteral("Ask in terminal"), QStringLiteral("terminal"), false, this);
    const QUuid id = m_prompt.id;
    // Queued: the answer rebuilds the tab, which deletes this card.
    connect(
        allow, &QAbstractButton::clicked, &hub, [&hub, id] { hub.decide(id, true); }, Qt::QueuedConnection);
    connect(
        deny, &QAbstractButton::clicked, &hub, [&hub, id] { hub.decide(id, false); }, Qt::QueuedConnection);
    connect(
        terminal, &QAbstractButton::clicked, &hub, [&hub, id] { hub.askInTerminal(id); },
        Qt::QueuedConnection);
    buttons->addWidget(allow);
    buttons->addWidget(deny);
    buttons->addWidget(terminal);
    buttons->addStretch(1);
    if (more >= 1) {
        auto* count =
            plain(QStringLiteral("+%1 more").arg(more), Palette::font(10.5), Palette::textMuted(), this);
        count->setObjectName(QStringLiteral("more"));
        buttons->addWidget(count);
    }
    column->addLayout(buttons);

    m_ticker = Platform::clock().schedule(1, true, [this] { tick(); });
}

PermissionCard::~PermissionCard() = default;

QString PermissionCard::title() const {
    return qs(displayName(m_prompt.source)) + QStringLiteral(" wants to use ") + qs(m_prompt.tool);
}

QString PermissionCard::countdownText() const {
    return QString::number(secondsLeft(m_prompt.created, m_hub.now())) + QLatin1Char('s');
}

QString PermissionCard::shownDetail() const {
    return m_detail ? m_detail->toPlainText() : QString();
}

void PermissionCard::tick() {
    m_countdown->setText(countdownText());
}

void PermissionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::gold();
    fill.setAlphaF(0.08f);
    QColor stroke = Palette::gold();
    stroke.setAlphaF(0.35f);
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(inner, 14, 14);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}

} // namespace kivro
