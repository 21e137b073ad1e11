#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QTimer;

namespace kivro {

class FocusTimer;
class Settings;
class SymbolImage;

// The focus timer's card: its phase, the time left and the buttons that drive it.
class FocusCard final : public QWidget {
    Q_OBJECT
public:
    FocusCard(FocusTimer& timer, Settings& settings, QWidget* parent = nullptr);

    QString title() const;
    QString timeText() const;
    QString todayText() const;
    // The titles of the buttons in the row, in order.
    QStringList buttonTitles() const;
    // The button titled `title`, or null.
    QAbstractButton* button(const QString& title) const;
    // Whether the time is drawn in the primary text colour (running) rather than the secondary.
    bool timeIsPrimary() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refreshTime();

    FocusTimer& m_timer;
    Settings& m_settings;
    SymbolImage* m_symbol;
    QLabel* m_title;
    QLabel* m_today;
    QLabel* m_time;
    QWidget* m_buttons;
    QHBoxLayout* m_buttonRow;
    QTimer* m_tick;
};

} // namespace kivro
