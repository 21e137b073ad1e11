#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

namespace kivro {

class AIClient;

// The sheet that turns AI on: the human-check page, a status line and Cancel. The first token the
// page posts registers the install; while that runs further tokens are ignored, and after a
// failure the next one tries again. Accepted after a registration, rejected by Cancel; the view
// and its page end with the sheet.
class VerifySheet final : public QDialog {
    Q_OBJECT
public:
    VerifySheet(AIClient& client, const QUrl& page, QWidget* parent = nullptr);
    ~VerifySheet() override;

    // The page of the maker's site that runs the check.
    static QUrl defaultPage();

    // A token from the page.
    void takeToken(const QString& token);
    // The page could not be loaded, for `reason`: the status line says so.
    void pageFailed(const QString& reason);

    const QString& status() const { return m_status; }
    bool isWorking() const { return m_working; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The web view, or null when it could not be made.
    QWidget* webView() const { return m_view; }

private:
    void setStatus(const QString& status);

    AIClient& m_client;
    QString m_status;
    bool m_working = false;
    QLabel* m_statusLabel;
    QPushButton* m_cancel;
    QWidget* m_view = nullptr;
};

} // namespace kivro
