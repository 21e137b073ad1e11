#include "Kivro/Agents/MCPConnectorSection.h"

#include "Kivro/Agents/MCPConnector.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/RelativeTimeTicker.h"
#include "Kivro/Kit/SettingsRows.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "KivroCore/Support/RelativeDate.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcConnector, "com.nelu.kivro.mcp")

const QColor orange(255, 149, 0);

QColor statusColour(const MCPLink::Status& status, const QPalette& palette) {
    switch (status.kind) {
    case MCPLink::Status::Kind::connected:
        return QColor(52, 199, 89);
    case MCPLink::Status::Kind::manual:
        return orange;
    case MCPLink::Status::Kind::failed:
        return QColor(255, 59, 48);
    case MCPLink::Status::Kind::notConnected:
        break;
    }
    QColor dim = palette.color(QPalette::PlaceholderText);
    dim.setAlphaF(dim.alphaF() * 0.5);
    return dim;
}

QString detail(const MCPConnector::Row& row, bool restart) {
    if (row.status.kind == MCPLink::Status::Kind::manual || row.status.kind == MCPLink::Status::Kind::failed)
        return QString::fromStdString(row.status.text);
    if (restart)
        return QStringLiteral("Restart needed");
    return row.status.kind == MCPLink::Status::Kind::connected ? QStringLiteral("Connected")
                                                               : QStringLiteral("Not connected");
}

} // namespace

MCPConnectorSection::MCPConnectorSection(MCPConnector& connector, QWidget* parent)
    : QWidget(parent), m_connector(connector) {
    setObjectName(QStringLiteral("mcpConnectorSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);
    column->addWidget(makeSectionHeader(QStringLiteral("Memory for AI apps"), this));

    auto* switchRow = new QWidget(this);
    auto* switchColumn = new QVBoxLayout(switchRow);
    switchColumn->setContentsMargins(0, 0, 0, 0);
    switchColumn->setSpacing(2);
    m_switch = new QCheckBox(QStringLiteral("Connect AI apps automatically"), switchRow);
    switchColumn->addWidget(m_switch);
    switchColumn->addWidget(
        makeCaption(QStringLiteral("Claude, ChatGPT, Cursor and others can search your memory, "
                                   "to-dos and people, and set reminders. Answers come from "
                                   "this computer."),
                    switchRow));
    column->addWidget(switchRow);

    m_empty = makeCaption(QStringLiteral("No AI apps found on this computer."), this);
    column->addWidget(m_empty);
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    column->addWidget(m_rows);

    auto* commandRow = new QWidget(this);
    auto* commandLine = new QHBoxLayout(commandRow);
    commandLine->setContentsMargins(0, 0, 0, 0);
    // A long path gives up its middle, keeping the program's name; Copy takes it whole.
    QFont mono = commandRow->font();
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    auto* command = new ElidedLabel(QString::fromStdString(MCPLink::shimURL().string()), mono,
                                    Palette::textSecondary(), commandRow);
    command->setObjectName(QStringLiteral("command"));
    command->setElideMode(Qt::ElideMiddle);
    commandLine->addWidget(command, 1);
    m_copy = new QPushButton(QStringLiteral("Copy"), commandRow);
    commandLine->addWidget(m_copy);
    column->addWidget(commandRow);

    m_requests = makeCaption(QString(), this);
    column->addWidget(m_requests);
    column->addWidget(
        makeCaption(QStringLiteral("For any other app, add an MCP server that runs the command above. "
                                   "Only the tool name and time of each request are logged, in "
                                   "mcp-requests.jsonl."),
                    this));

    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_connector.autoConnect())
            m_connector.setAutoConnect(on);
    });
    SettingsRows::followSaves(m_connector.settings(), switchRow, Keys::mcpAutoConnect, [this] { render(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { copy(); });
    connect(&m_connector, &MCPConnector::changed, this, [this] { render(); });
    connect(&m_connector, &MCPConnector::requestsChanged, this, [this] { showRequests(); });
    m_times = new RelativeTimeTicker(this, [this](TimePoint now) -> std::optional<TimePoint> {
        const auto& last = m_connector.lastRequest();
        if (!last)
            return std::nullopt;
        m_requests->setText(requestsText());
        return dates::nextRelativeChange(*last, now);
    });
    render();
}

void MCPConnectorSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_connector.refresh();
    followRequestLog();
}

void MCPConnectorSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    delete m_log;
    m_log = nullptr;
}

void MCPConnectorSection::followRequestLog() {
    const std::filesystem::path& log = m_connector.requestLog();
    if (m_log || log.empty())
        return;
    m_log = new QFileSystemWatcher(this);
    const QString file = QString::fromStdString(log.string());
    const QString folder = QString::fromStdString(log.parent_path().string());
    // The folder tells of the log's first line and of a trimmed log put in its place.
    m_log->addPath(folder);
    if (QFileInfo::exists(file))
        m_log->addPath(file);
    const auto changed = [this, file] {
        if (QFileInfo::exists(file) && !m_log->files().contains(file))
            m_log->addPath(file);
        m_connector.refreshRequests();
    };
    connect(m_log, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_log, &QFileSystemWatcher::directoryChanged, this, changed);
}

void MCPConnectorSection::copy() {
    try {
        MCPLink::installShim();
    } catch (const std::exception& e) {
        // The path is still what the user needs to add by hand.
        qCWarning(lcConnector).noquote() << "kivro-mcp not installed for the copied path:" << e.what();
    }
    // Through the desktop's clipboard service, which in a Wayland session reaches native apps too.
    auto* offer = new QMimeData;
    offer->setText(QString::fromStdString(MCPLink::shimURL().string()));
    Platform::systemClipboard().copy(offer);
    m_copied = true;
    render();
}

QString MCPConnectorSection::requestsText() const {
    const std::size_t count = m_connector.requestCount();
    QString text = count == 1 ? QStringLiteral("1 request from AI apps")
                              : QStringLiteral("%1 requests from AI apps").arg(count);
    if (const auto& last = m_connector.lastRequest())
        text += QStringLiteral(", last ") +
                QString::fromStdString(
                    dates::relativeNamed(*last, dates::fromReferenceSeconds(Platform::clock().date())));
    return text;
}

void MCPConnectorSection::showRequests() {
    m_requests->setVisible(m_connector.requestCount() >= 1);
    m_requests->setText(requestsText());
    m_times->restart();
}

void MCPConnectorSection::render() {
    {
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(m_connector.autoConnect());
    }
    m_switch->setEnabled(!m_connector.busy());
    m_empty->setVisible(m_connector.loaded() && m_connector.rows().empty());

    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MCPConnector::Row& row : m_connector.rows()) {
        auto* line = new QWidget(m_rows);
        line->setObjectName(QString::fromStdString("row-" + row.client.id));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* dot = new QLabel(line);
        dot->setObjectName(QStringLiteral("dot"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                               .arg(statusColour(row.status, palette()).name(QColor::HexArgb)));
        layout->addWidget(dot, 0, Qt::AlignVCenter);
        layout->addWidget(new QLabel(QString::fromStdString(row.client.name), line));
        layout->addStretch(1);
        if (m_connector.busy()) {
            auto* spinner = new QProgressBar(line);
            spinner->setObjectName(QStringLiteral("spinner"));
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(40, 8);
            layout->addWidget(spinner);
        } else {
            const bool restart = m_connector.restartNeeded().contains(QString::fromStdString(row.client.id));
            QLabel* text = makeCaption(detail(row, restart), line);
            text->setObjectName(QStringLiteral("detail"));
            text->setWordWrap(false);
            if (restart) {
                QPalette p = text->palette();
                p.setColor(QPalette::WindowText, orange);
                text->setPalette(p);
                text->setForegroundRole(QPalette::WindowText);
            }
            layout->addWidget(text);
        }
        m_rowsLayout->addWidget(line);
    }

    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    showRequests();
}

} // namespace kivro
