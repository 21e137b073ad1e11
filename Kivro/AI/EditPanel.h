#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace kivro {

class EditSession;
class IconButton;
class PillButton;
class SymbolImage;

// The notch's edit tab: which app is edited, the version on screen (or the rewrite as it
// arrives), stepping between versions, five one-tap instructions, a typed instruction and
// Replace. Every action goes to the session; the panel keeps no state of its own.
class EditPanel final : public QWidget {
    Q_OBJECT
public:
    explicit EditPanel(EditSession& session, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QWidget* navigator() const { return m_navigator; }
    IconButton* previousButton() const { return m_previous; }
    IconButton* nextButton() const { return m_next; }
    QLabel* position() const { return m_position; }
    QLabel* text() const { return m_text; }
    const QList<QPushButton*>& chips() const { return m_chips; }
    SymbolImage* wand() const { return m_wand; }
    QLineEdit* instructionField() const { return m_field; }
    PillButton* replaceButton() const { return m_replace; }
    QLabel* errorLabel() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();

    EditSession& m_session;
    QLabel* m_title;
    QWidget* m_navigator;
    IconButton* m_previous;
    IconButton* m_next;
    QLabel* m_position;
    QScrollArea* m_scroll;
    QLabel* m_text;
    QList<QPushButton*> m_chips;
    SymbolImage* m_wand;
    QVariantAnimation* m_pulse;
    QLineEdit* m_field;
    PillButton* m_replace;
    QLabel* m_error;
};

} // namespace kivro
