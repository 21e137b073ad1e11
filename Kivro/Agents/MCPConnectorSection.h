#pragma once

#include <QWidget>

#include <vector>

class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kivro {

class MCPConnector;
class RelativeTimeTicker;

// "Memory for AI apps" in Settings: the automatic-linking switch, one row per installed AI app,
// the launcher command to copy and how many requests AI apps have made. Reads the connector and
// calls it; does no link work itself. While shown, the count follows the request log as it is
// written and "last … ago" keeps time.
class MCPConnectorSection final : public QWidget {
    Q_OBJECT
public:
    explicit MCPConnectorSection(MCPConnector& connector, QWidget* parent = nullptr);

    QCheckBox* autoSwitch() const { return m_switch; }
    QLabel* emptyLabel() const { return m_empty; }
    QWidget* rowsBox() const { return m_rows; }
    QPushButton* copyButton() const { return m_copy; }
    QLabel* requestsLabel() const { return m_requests; }
    QString requestsText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void showRequests();
    void followRequestLog();
    void copy();

    MCPConnector& m_connector;
    bool m_copied = false;
    QCheckBox* m_switch = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPushButton* m_copy = nullptr;
    QLabel* m_requests = nullptr;
    RelativeTimeTicker* m_times = nullptr;
    // Only while shown.
    QFileSystemWatcher* m_log = nullptr;
};

} // namespace kivro
