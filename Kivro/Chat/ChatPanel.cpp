#include "Kivro/Chat/ChatPanel.h"

#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Well.h"
#include "Kivro/Platform/WindowSystem.h"
#include "KivroCore/Text/InlineMarkdown.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace kivro {

namespace {

const QString kRouteOwner = QStringLiteral("chat");
constexpr int kUserLineWidth = 380;

QString css(const QColor& color) {
    return color.name(QColor::HexArgb);
}

QLabel* textLabel(const QString& text, double size, QFont::Weight weight, const QColor& color,
                  QWidget* parent, Qt::TextFormat format = Qt::PlainText) {
    auto* label = new QLabel(parent);
    label->setTextFormat(format);
    label->setText(text);
    label->setFont(Palette::font(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    label->setWordWrap(true);
    return label;
}

void makeSelectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) {
        const QUrl url(link);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
}

// A titled card: its label in accent over the caller's content, on a well.
QWidget* chatCard(const QString& symbol, QLabel*& title, QWidget* content, QWidget* parent) {
    auto* card = new Well(Palette::well(), 12, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    auto* image = new SymbolImage(11, card);
    image->setSymbol(symbol, false);
    image->setColor(Palette::accent());
    header->addWidget(image);
    title = textLabel({}, 11, QFont::DemiBold, Palette::accent(), card);
    header->addWidget(title, 1);
    column->addLayout(header);
    content->setParent(card);
    column->addWidget(content);
    return card;
}

// One message, drawn by its kind; follows the message's text and, for a reminder, the reminder.
class MessageRow final : public QWidget {
public:
    MessageRow(const ChatModel::Message& message, ReminderStore& reminders, QWidget* parent)
        : QWidget(parent), m_message(message), m_reminders(reminders) {
        setObjectName(QStringLiteral("message-") + message.id);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        using Kind = ChatModel::Message::Kind;
        switch (message.kind) {
        case Kind::brief: {
            m_text = textLabel(message.text, 12, QFont::Normal, Palette::text(), this);
            makeSelectable(m_text);
            QLabel* title = nullptr;
            const bool morning = message.brief == BriefKind::morning;
            layout->addWidget(
                chatCard(morning ? QStringLiteral("sun.horizon.fill") : QStringLiteral("moon.stars.fill"),
                         title, m_text, this));
            title->setText(morning ? QStringLiteral("Morning brief") : QStringLiteral("Evening wrap"));
            break;
        }
        case Kind::reminder: {
            auto* content = new QWidget;
            auto* row = new QHBoxLayout(content);
            row->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            m_text = textLabel(message.text, 12, QFont::Medium, Palette::text(), content);
            m_detail = textLabel({}, 11, QFont::Normal, Palette::textSecondary(), content);
            texts->addWidget(m_text);
            texts->addWidget(m_detail);
            row->addLayout(texts, 1);
            m_cancel = new QPushButton(QStringLiteral("Cancel"), content);
            m_cancel->setFlat(true);
            m_cancel->setCursor(Qt::PointingHandCursor);
            m_cancel->setFont(Palette::font(11, QFont::Medium));
            m_cancel->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                    .arg(css(Palette::textSecondary())));
            row->addWidget(m_cancel, 0, Qt::AlignTop);
            QObject::connect(m_cancel, &QPushButton::clicked, this, [this] {
                if (auto failure = m_reminders.cancel(m_message.reminderId.toStdString()))
                    m_detail->setText(
                        QStringLiteral("Not cancelled: %1.").arg(QString::fromStdString(failure->reason())));
            });
            layout->addWidget(chatCard(QStringLiteral("bell.fill"), m_title, content, this));
            QObject::connect(&m_reminders, &ReminderStore::remindersChanged, this,
                             [this] { refreshReminder(); });
            refreshReminder();
            break;
        }
        case Kind::note: {
            auto* image = new SymbolImage(11, this);
            image->setSymbol(message.symbol, false);
            image->setColor(Palette::textSecondary());
            layout->setSpacing(5);
            layout->addWidget(image, 0, Qt::AlignTop);
            m_text = textLabel(message.text, 11, QFont::Normal, Palette::textSecondary(), this);
            layout->addWidget(m_text, 1);
            break;
        }
        case Kind::user: {
            layout->addStretch(1);
            layout->addSpacing(40);
            auto* bubble = new Well(Palette::wellHover(), 12, this);
            auto* inside = new QHBoxLayout(bubble);
            inside->setContentsMargins(10, 6, 10, 6);
            m_text = textLabel(message.text, 12, QFont::Normal, Palette::text(), bubble);
            // A short line keeps to one line; a long one wraps within the row.
            m_text->setWordWrap(QFontMetrics(m_text->font()).horizontalAdvance(message.text) >
                                kUserLineWidth);
            makeSelectable(m_text);
            inside->addWidget(m_text);
            layout->addWidget(bubble);
            break;
        }
        case Kind::assistant:
            m_text = textLabel({}, 12, QFont::Normal, Palette::text(), this, Qt::RichText);
            {
                // Links in the accent colour: the default blue is unreadable on the notch's black.
                QPalette links = m_text->palette();
                links.setColor(QPalette::Link, Palette::accent());
                links.setColor(QPalette::LinkVisited, Palette::accent());
                m_text->setPalette(links);
            }
            makeSelectable(m_text);
            layout->addWidget(m_text, 1);
            setText(message.text);
            break;
        }
    }

    void setText(const QString& text) {
        m_message.text = text;
        if (m_message.kind == ChatModel::Message::Kind::assistant) {
            const QString shown = text.isEmpty() ? QStringLiteral("\u2026") : text;
            m_text->setText(QString::fromStdString(text::inlineMarkdownToHtml(shown.toStdString())));
        } else if (m_text) {
            m_text->setText(text);
        }
    }

    void updateText(const QString& text) {
        if (text != m_message.text)
            setText(text);
    }

private:
    void refreshReminder() {
        const Reminder* live = nullptr;
        for (const Reminder& r : m_reminders.reminders()) {
            if (QString::fromStdString(r.id) == m_message.reminderId) {
                live = &r;
                break;
            }
        }
        m_title->setText(live ? QStringLiteral("Reminder set") : QStringLiteral("Reminder cancelled"));
        m_detail->setVisible(live != nullptr);
        if (live)
            m_detail->setText(live->done ? QStringLiteral("Done") : ReminderStore::dueLabel(*live));
        m_cancel->setVisible(live && !live->done);
    }

    ChatModel::Message m_message;
    ReminderStore& m_reminders;
    QLabel* m_text = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The settled rows: their height for the list's width is worked out once when they or the width
// change, so a growing last row never makes the list lay out every earlier row again.
class SettledRows final : public QWidget {
public:
    using QWidget::QWidget;

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_hint; }

    void refresh(int width) {
        // Rows of one short line each have no height for width: their height is their hint's.
        QLayout* rows = layout();
        int height = 0;
        if (rows && rows->count())
            height =
                rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : rows->totalSizeHint().height();
        if (QSize(width, height) == m_hint)
            return;
        m_hint = QSize(width, height);
        updateGeometry();
    }

private:
    QSize m_hint{0, 0};
};

} // namespace

const QStringList& ChatPanel::suggestions() {
    static const QStringList list = {QStringLiteral("What's on today?"),
                                     QStringLiteral("Remind me in 20 minutes to stretch"),
                                     QStringLiteral("Brief me")};
    return list;
}

ChatPanel::ChatPanel(ChatModel& chat, ReminderStore& reminders, NotchStatus& status, DictationRoute route,
                     QWidget* parent)
    : QWidget(parent), m_chat(chat), m_reminders(reminders), m_route(std::move(route)) {
    connect(&m_chat, &QObject::destroyed, this, [this] { m_chatGone = true; });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    // The empty state.
    m_empty = new QWidget(m_body);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(10);
    empty->addStretch(1);
    auto* symbol = new SymbolImage(20, m_empty);
    symbol->setSymbol(QStringLiteral("bubble.left.and.text.bubble.right"), false);
    symbol->setColor(Palette::textTertiary());
    empty->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel* invitation = textLabel(QStringLiteral("Ask about your day, or set a reminder."), 12,
                                   QFont::Normal, Palette::textSecondary(), m_empty);
    invitation->setWordWrap(false);
    empty->addWidget(invitation, 0, Qt::AlignHCenter);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addStretch(1);
    for (const QString& text : suggestions()) {
        auto* chip = new QPushButton(text, m_empty);
        chip->setFlat(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(22);
        chip->setFont(Palette::font(11, QFont::Medium));
        chip->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 11px; "
                           "padding: 0 9px; } QPushButton:hover { background: %3; }")
                .arg(css(Palette::textSecondary()), css(Palette::well()), css(Palette::wellHover())));
        connect(chip, &QPushButton::clicked, this, [this, text] { m_chat.send(text); });
        chips->addWidget(chip);
        m_suggestions << chip;
    }
    chips->addStretch(1);
    empty->addLayout(chips);
    empty->addStretch(1);
    m_body->addWidget(m_empty);

    // The message list.
    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(
        QStringLiteral(
            "QScrollArea { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(css(Palette::wellHover())));
    m_listContent = new QWidget;
    m_listContent->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(m_listContent);
    list->setContentsMargins(0, 2, 4, 2);
    list->setSpacing(8);
    m_settled = new SettledRows(m_listContent);
    m_listContent->installEventFilter(this);
    m_rows = new QVBoxLayout(m_settled);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    list->addWidget(m_settled);
    m_tail = new QVBoxLayout;
    m_tail->setContentsMargins(0, 0, 0, 0);
    list->addLayout(m_tail);
    list->addStretch(1);
    m_textTimer = new QTimer(this);
    m_textTimer->setSingleShot(true);
    m_textTimer->setInterval(0);
    connect(m_textTimer, &QTimer::timeout, this, &ChatPanel::flushText);
    m_scroll->setWidget(m_listContent);
    m_listContent->setAutoFillBackground(false);
    m_body->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scrollToEnd(); });

    // The input row.
    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    auto* capsule = new Well(Palette::well(), 14, this);
    capsule->setFixedHeight(28);
    auto* inside = new QHBoxLayout(capsule);
    inside->setContentsMargins(10, 0, 10, 0);
    inside->setSpacing(6);
    m_symbol = new SymbolImage(11, capsule);
    m_symbol->setColor(Palette::accent());
    inside->addWidget(m_symbol);
    m_input = new QLineEdit(capsule);
    m_input->setFrame(false);
    m_input->setFont(Palette::font(12));
    m_input->setPlaceholderText(QStringLiteral("Ask Kivro, or \"remind me at 5 to\u2026\""));
    m_input->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: none; }")
                               .arg(css(Palette::text())));
    QPalette inputPalette = m_input->palette();
    inputPalette.setColor(QPalette::PlaceholderText, Palette::textMuted());
    m_input->setPalette(inputPalette);
    inside->addWidget(m_input, 1);
    inputRow->addWidget(capsule, 1);
    m_clear = new IconButton(QStringLiteral("trash"), QStringLiteral("Clear the conversation"), 11,
                             Palette::textSecondary(), this);
    inputRow->addWidget(m_clear);
    column->addLayout(inputRow);

    // The notch takes no keyboard focus of its own; a click into the input asks for it.
    m_input->installEventFilter(this);
    m_input->setText(m_chat.draft());
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& text) { m_chat.setDraft(text); });
    connect(&m_chat, &ChatModel::draftChanged, this, [this] {
        if (m_input->text() != m_chat.draft())
            // The notch takes no keyboard focus of its own; a click into the input asks for it.
            m_input->installEventFilter(this);
        m_input->setText(m_chat.draft());
    });
    connect(m_input, &QLineEdit::returnPressed, this, [this] { m_chat.send(); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_chat.clear(); });
    connect(&m_chat, &ChatModel::messagesChanged, this, &ChatPanel::syncRows);
    connect(&m_chat, &ChatModel::messageTextChanged, this, &ChatPanel::textChanged);
    connect(&m_chat, &ChatModel::busyChanged, this, &ChatPanel::busyChanged);

    // The tab bar's dot follows the chat's unread mark.
    status.setChatUnread(m_chat.unread());
    connect(&m_chat, &ChatModel::unreadChanged, this,
            [this, &status] { status.setChatUnread(m_chat.unread()); });

    busyChanged();
    syncRows();
}

ChatPanel::~ChatPanel() = default;

bool ChatPanel::showsEmptyState() const {
    return m_body->currentWidget() == m_empty;
}

QWidget* ChatPanel::suggestionButton(int index) const {
    return m_suggestions.value(index);
}

QWidget* ChatPanel::row(const QString& id) const {
    auto it = m_rowById.find(id);
    return it == m_rowById.end() ? nullptr : it->second;
}

void ChatPanel::syncRows() {
    if (std::exchange(m_textOnly, false))
        return;
    const auto& messages = m_chat.messages();
    std::map<QString, QWidget*> next;
    int position = 0;
    for (const ChatModel::Message& message : messages) {
        auto it = m_rowById.find(message.id);
        QWidget* widget = nullptr;
        if (it != m_rowById.end()) {
            widget = it->second;
            static_cast<MessageRow*>(widget)->updateText(message.text);
            m_rowById.erase(it);
        } else {
            widget = new MessageRow(message, m_reminders, m_settled);
        }
        const bool last = position + 1 == static_cast<int>(messages.size());
        QVBoxLayout* home = last ? m_tail : m_rows;
        const int at = last ? 0 : position;
        if (home->indexOf(widget) != at) {
            m_rows->removeWidget(widget);
            m_tail->removeWidget(widget);
            widget->setParent(last ? m_listContent : m_settled);
            home->insertWidget(at, widget);
            widget->show();
        }
        next.emplace(message.id, widget);
        ++position;
    }
    for (auto& [id, widget] : m_rowById)
        delete widget;
    m_rowById = std::move(next);
    refreshSettled();
    m_body->setCurrentWidget(messages.empty() ? m_empty : static_cast<QWidget*>(m_scroll));
    m_clear->setVisible(!messages.empty());
    scrollToEnd();
}

void ChatPanel::refreshSettled() {
    static_cast<SettledRows*>(m_settled)->refresh(m_scroll->viewport()->width() - 4);
}

bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::MouseButtonPress) {
        Platform::windowSystem().setPanelFocus(window(), true);
        m_input->setFocus(Qt::MouseFocusReason);
    }
    if (watched == m_listContent && event->type() == QEvent::Resize) {
        auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            static_cast<SettledRows*>(m_settled)->refresh(resize->size().width() - 4);
    }
    return QWidget::eventFilter(watched, event);
}

void ChatPanel::textChanged(int index) {
    if (m_pendingText >= 0 && m_pendingText != index)
        flushText();
    m_pendingText = index;
    m_textTimer->start();
    // The list itself is unchanged: the model's general change signal that follows is skipped.
    m_textOnly = true;
}

void ChatPanel::flushText() {
    const int index = std::exchange(m_pendingText, -1);
    const auto& messages = m_chat.messages();
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return;
    if (QWidget* widget = row(messages[static_cast<std::size_t>(index)].id))
        static_cast<MessageRow*>(widget)->setText(messages[static_cast<std::size_t>(index)].text);
}

void ChatPanel::busyChanged() {
    m_symbol->setSymbol(m_chat.busy() ? QStringLiteral("ellipsis") : QStringLiteral("sparkle"), false);
    m_symbol->setGraphicsEffect(nullptr);
}

void ChatPanel::scrollToEnd() {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ChatPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_input->setFocus(Qt::OtherFocusReason);
    m_chat.setVisible(true);
    m_chat.setUnread(false);
    if (m_route.set) {
        QPointer<ChatModel> chat(&m_chat);
        m_route.set(kRouteOwner, [chat](const QString& text) {
            if (chat)
                chat->send(text);
        });
    }
    scrollToEnd();
}

void ChatPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_chatGone)
        return;
    m_chat.setVisible(false);
    if (m_route.owner && m_route.owner() == kRouteOwner && m_route.clear)
        m_route.clear();
}

} // namespace kivro
