#include "Kivro/AI/VerifySheet.h"

#include "Kivro/AI/TurnstileView.h"
#include "Kivro/Base/AIClient.h"
#include "Kivro/Kit/Caption.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef KIVRO_VERIFY_PAGE
#define KIVRO_VERIFY_PAGE "https://nelu.com/verify"
#endif

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcVerifySheet, "com.nelu.kivro.verify")

// The web engine's reasons that come of no way out to the network: a name that does not resolve
// is, at home, almost always a computer off the network.
bool looksOffline(const QString& reason) {
    for (const char* code : {"ERR_NAME_NOT_RESOLVED", "ERR_INTERNET_DISCONNECTED", "ERR_ADDRESS_UNREACHABLE",
                             "ERR_NETWORK_CHANGED", "ERR_CONNECTION_TIMED_OUT", "ERR_TIMED_OUT"})
        if (reason.contains(QLatin1String(code)))
            return true;
    return false;
}
} // namespace

QUrl VerifySheet::defaultPage() {
    return QUrl(QStringLiteral(KIVRO_VERIFY_PAGE));
}

VerifySheet::VerifySheet(AIClient& client, const QUrl& page, QWidget* parent)
    : QDialog(parent), m_client(client) {
    setObjectName(QStringLiteral("verifySheet"));
    setWindowTitle(QStringLiteral("Turn on Kivro AI"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Turn on Kivro AI"), this);
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    title->setFont(headline);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* note = makeCaption(
        QStringLiteral("A quick, private check keeps the free beta from being abused. Nothing is tracked."),
        this);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);

    QString failure;
    QPointer<VerifySheet> self(this);
    m_view = TurnstileView::create(
        page,
        [self](const QString& token) {
            if (self)
                self->takeToken(token);
        },
        [self](const QString& reason) {
            if (self)
                self->pageFailed(reason);
        },
        this, &failure);
    if (m_view) {
        m_view->setFixedSize(320, 90);
        column->addWidget(m_view, 0, Qt::AlignHCenter);
    }

    m_statusLabel = makeCaption(QString(), this);
    m_statusLabel->setObjectName(QStringLiteral("verifyStatus"));
    m_statusLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_statusLabel);
    setStatus(m_view ? QStringLiteral("Checking you're a person…")
                     : QStringLiteral("The check can't be shown: Kivro's web view module is missing."));

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    // A registration under way goes on: when it succeeds AI is on although the sheet has closed.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

VerifySheet::~VerifySheet() = default;

void VerifySheet::setStatus(const QString& status) {
    m_status = status;
    m_statusLabel->setText(status);
}

void VerifySheet::pageFailed(const QString& reason) {
    qCWarning(lcVerifySheet).noquote() << "check page not loaded:" << reason;
    // A registration under way says how it ends itself. The engine's code stays in the log.
    if (!m_working)
        setStatus(looksOffline(reason)
                      ? QStringLiteral("The check couldn't load: this computer seems to be offline. Check "
                                       "the connection, then turn AI on again.")
                      : QStringLiteral("The check couldn't load. Check the connection, then turn AI on "
                                       "again."));
}

void VerifySheet::takeToken(const QString& token) {
    if (m_working)
        return;
    m_working = true;
    setStatus(QStringLiteral("Turning on…"));
    m_client.registerInstall(token, this, [this](AIClient::Result<void> result) {
        if (result) {
            accept();
            return;
        }
        setStatus(result.error().description());
        m_working = false;
    });
}

} // namespace kivro
