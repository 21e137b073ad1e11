#include "Kivro/Clipboard/ClipboardPanel.h"

#include "Kivro/Base/NotchState.h"
#include "Kivro/Clipboard/ClipRow.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/RelativeTimeTicker.h"
#include "Kivro/Kit/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace kivro {

namespace {
// The rounded well behind the search field.
class SearchCapsule final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        const qreal r = height() / 2.0;
        shape.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(shape, Palette::well());
    }
};

QWidget* symbolLabel(const QString& symbol, double size, QWidget* parent) {
    return new SymbolImage(symbol, size, Palette::textTertiary(), parent);
}
} // namespace

ClipboardPanel::ClipboardPanel(NotchState& state, ClipboardModel& model, const AppActions& actions,
                               QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_actions(actions) {
    setObjectName(QStringLiteral("clipboardPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* capsule = new SearchCapsule(this);
    capsule->setFixedHeight(26);
    auto* search = new QHBoxLayout(capsule);
    search->setContentsMargins(10, 0, 10, 0);
    search->setSpacing(6);
    search->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 11, capsule));
    m_search = new QLineEdit(capsule);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search clipboard"));
    m_search->setFrame(false);
    m_search->setFont(Palette::font(12));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                .arg(Palette::text().name(QColor::HexArgb)));
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, Palette::textMuted());
    m_search->setPalette(searchPalette);
    search->addWidget(m_search, 1);
    header->addWidget(capsule, 1);
    m_clear = new PillButton(QStringLiteral("Clear"), QStringLiteral("trash"), false, this);
    m_clear->setToolTip(QStringLiteral("Remove everything except pinned items"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.clearUnpinned(); });
    header->addWidget(m_clear, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(4);
    empty->addStretch(1);
    empty->addWidget(symbolLabel(QStringLiteral("doc.on.clipboard"), 18, m_empty), 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setFont(Palette::font(11.5));
    m_emptyText->setAlignment(Qt::AlignHCenter);
    QPalette emptyPalette = m_emptyText->palette();
    emptyPalette.setColor(QPalette::WindowText, Palette::textMuted());
    m_emptyText->setPalette(emptyPalette);
    empty->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px; min-height: "
        "20px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    m_list = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    // Rows are rebuilt on the next turn: a row's own click may be what changed the history.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &ClipboardPanel::refresh);
    connect(&m_model, &ClipboardModel::historyChanged, this, &ClipboardPanel::scheduleRefresh);
    connect(&m_model, &ClipboardModel::thumbnailReady, this, &ClipboardPanel::thumbnailReady);
    connect(m_search, &QLineEdit::textChanged, this, &ClipboardPanel::refresh);
    connect(m_search, &QLineEdit::returnPressed, this, &ClipboardPanel::pickFirst);
    m_times = new RelativeTimeTicker(this, [this](TimePoint now) { return refreshTimes(now); });
}

void ClipboardPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_search->setFocus(Qt::OtherFocusReason);
    if (m_stale)
        refresh();
}

void ClipboardPanel::scheduleRefresh() {
    m_stale = true;
    if (isVisible())
        m_refresh.start();
}

void ClipboardPanel::refreshNow() {
    m_refresh.stop();
    refresh();
}

void ClipboardPanel::refresh() {
    m_refresh.stop();
    // A hidden tab catches up when it is shown next.
    if (!isVisible())
        return;
    m_stale = false;
    const QString query = m_search->text();
    m_shown = m_model.history().filtered(query.toStdString());
    m_clear->setVisible(!m_model.history().items.empty());
    dropGoneRows();
    placeRows();
    m_times->restart();

    const bool empty = m_shown.empty();
    if (empty) {
        m_emptyText->setText(
            query.isEmpty() ? QStringLiteral("Copy something. Tuk keeps your last ") +
                                  QLocale().toString(static_cast<qlonglong>(ClipboardHistory::defaultLimit)) +
                                  QStringLiteral(".")
                            : QStringLiteral("No matches"));
    }
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
}

void ClipboardPanel::dropGoneRows() {
    std::unordered_set<std::string_view> kept;
    for (const ClipItem& item : m_model.history().items)
        kept.insert(item.id);
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        ClipRow* row = it->second;
        m_rows->removeWidget(row);
        row->hide();
        // Its own menu or button may be what removed the item.
        row->deleteLater();
        it = m_byId.erase(it);
    }
}

void ClipboardPanel::placeRows() {
    const int shown = static_cast<int>(m_shown.size());
    for (int i = 0; i < shown; ++i) {
        const ClipItem& item = m_shown[static_cast<std::size_t>(i)];
        ClipRow*& row = m_byId[item.id];
        if (!row) {
            row = new ClipRow(
                item, m_model, m_actions,
                [this, id = item.id] {
                    const auto& items = m_model.history().items;
                    auto it = std::find_if(items.begin(), items.end(),
                                           [&](const ClipItem& i) { return i.id == id; });
                    if (it != items.end())
                        pick(ClipItem(*it));
                },
                m_list);
        } else if (!(row->item() == item)) {
            row->setItem(item);
        }
        if (m_rows->indexOf(row) != i) {
            m_rows->removeWidget(row);
            m_rows->insertWidget(i, row);
        }
        if (row->isHidden())
            row->show();
    }
    // What is left before the closing stretch is no longer shown.
    while (m_rows->count() > shown + 1) {
        QWidget* row = m_rows->itemAt(shown)->widget();
        m_rows->removeWidget(row);
        row->hide();
    }
}

void ClipboardPanel::thumbnailReady(const QString& imageName) {
    const std::string name = imageName.toStdString();
    for (const auto& [id, row] : m_byId)
        if (row->item().kind == ClipItem::Kind::image && row->item().text == name)
            row->refreshIcon();
}

std::optional<TimePoint> ClipboardPanel::refreshTimes(TimePoint now) {
    std::optional<TimePoint> next;
    for (ClipRow* row : rows()) {
        const TimePoint due = row->refreshTime(now);
        next = next ? std::min(*next, due) : due;
    }
    return next;
}

std::vector<ClipRow*> ClipboardPanel::rows() const {
    std::vector<ClipRow*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<ClipRow*>(m_rows->itemAt(i)->widget()))
            out.push_back(row);
    return out;
}

QString ClipboardPanel::emptyText() const {
    return m_empty->isVisibleTo(this) ? m_emptyText->text() : QString();
}

void ClipboardPanel::pickFirst() {
    if (!m_shown.empty())
        pick(m_shown.front());
}

void ClipboardPanel::pick(const ClipItem& item) {
    m_model.copy(item);
    m_state.requestCollapse();
}

} // namespace kivro
