#pragma once

#include <QWidget>

class QVBoxLayout;

namespace kivro {

// The settings form shown in the settings window: each feature's section, top to bottom, and a
// footer with the app's version.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);

private:
    QVBoxLayout* m_sections;
};

} // namespace kivro
