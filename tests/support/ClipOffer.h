#pragma once

// Another program's copy: the fixture program clip-offer (CLIP_OFFER_PROGRAM, defined by whoever
// includes this) offering chosen types on the CLIPBOARD selection of the display, until it is
// ended or another copy takes the clipboard.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kivro::test {

class ClipOffer final {
public:
    // Each argument is TYPE=DATA or TYPE=@FILE, --hang (takes the clipboard, never answers) or
    // --answer-after MS (answers each request MS ms late).
    explicit ClipOffer(const QStringList& arguments) {
        m_process.start(QStringLiteral(CLIP_OFFER_PROGRAM), arguments);
        m_process.waitForReadyRead(10000);
        m_ready = m_process.readAllStandardOutput().contains("ready");
    }
    ~ClipOffer() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    ClipOffer(const ClipOffer&) = delete;
    ClipOffer& operator=(const ClipOffer&) = delete;

    // It owns the clipboard.
    bool ready() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace kivro::test
