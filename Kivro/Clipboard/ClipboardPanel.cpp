#include "Kivro/Clipboard/ClipboardPanel.h"

#include "Kivro/Base/NotchState.h"
#include "Kivro/Clipboard/ClipListModel.h"
#include "Kivro/Clipboard/ClipListView.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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
    : QWidget(parent), m_state(state), m_model(model) {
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

    m_list = new ClipListView(m_model, actions, this);
    connect(m_list, &ClipListView::picked, this, &ClipboardPanel::pick);
    column->addWidget(m_list, 1);

    // Rows are listed anew on the next turn, once for a burst of changes.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &ClipboardPanel::refresh);
    connect(&m_model, &ClipboardModel::historyChanged, this, &ClipboardPanel::scheduleRefresh);
    connect(m_search, &QLineEdit::textChanged, this, &ClipboardPanel::refresh);
    connect(m_search, &QLineEdit::returnPressed, this, &ClipboardPanel::pickCurrent);
    m_search->installEventFilter(this);
}

bool ClipboardPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        // The field keeps the focus while typing, yet the page keys move the list, as they would
        // a page the field stands over. Shift with Home or End still selects in the field.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Up and Down move the list's current row, which Return picks.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && m_list->isVisible()) {
            const int current = m_list->currentRow();
            m_list->setCurrentRow(current < 0 ? 0 : current + (key->key() == Qt::Key_Down ? 1 : -1));
            return true;
        }
        const bool page = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        const bool end = (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
                         !key->modifiers().testFlag(Qt::ShiftModifier);
        if ((page || end) && m_list->isVisible()) {
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
    m_list->rows().refresh(query.toStdString());
    // A new search starts from its first (newest) match; a change to the history keeps the place.
    if (query != m_listedQuery || m_list->currentRow() < 0) {
        m_listedQuery = query;
        m_list->scrollToTop();
        m_list->setCurrentRow(0);
    }
    m_clear->setVisible(!m_model.history().items.empty());

    const bool empty = m_list->rows().rowCount() == 0;
    if (empty) {
        m_emptyText->setText(
            query.isEmpty() ? QStringLiteral("Copy something. Tuk keeps your last ") +
                                  QLocale().toString(static_cast<qlonglong>(ClipboardHistory::defaultLimit)) +
                                  QStringLiteral(".")
                            : QStringLiteral("No matches"));
    }
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

QString ClipboardPanel::emptyText() const {
    return m_empty->isVisibleTo(this) ? m_emptyText->text() : QString();
}

void ClipboardPanel::pickCurrent() {
    const int current = m_list->currentRow();
    if (const ClipItem* item = m_list->rows().item(current < 0 ? 0 : current))
        pick(ClipItem(*item));
}

void ClipboardPanel::pick(const ClipItem& item) {
    m_model.copy(item);
    m_state.requestCollapse();
}

} // namespace kivro
