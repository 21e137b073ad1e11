#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace kivro {

class Dictation;
class Settings;

// The "Dictation" section of Settings: the clean-up style, the spoken language and custom words,
// each written to its setting as it changes (dictation reads them at every transcription), the
// last dictation failure, and what to do when no speech model is installed. The language picker
// shows only with a choice among the engine's languages, the custom words only when the engine
// follows them.
class DictationSettingsSection final : public QWidget {
    Q_OBJECT
public:
    DictationSettingsSection(Dictation& dictation, Settings& settings, QWidget* parent = nullptr);

    QLabel* engineNote() const { return m_engineNote; }
    QLabel* statusLabel() const { return m_status; }
    QComboBox* styleBox() const { return m_style; }
    QComboBox* languageBox() const { return m_language; }
    QPlainTextEdit* wordsField() const { return m_words; }
    // The custom words' title and field; hidden when the engine does not follow them.
    QWidget* wordsBlock() const { return m_wordsBlock; }
    QLabel* howTo() const { return m_howTo; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showHowTo();
    void showStatus();
    void showEngineNote();

    Dictation& m_dictation;
    Settings& m_settings;
    QLabel* m_engineNote;
    QLabel* m_status;
    QComboBox* m_style;
    QComboBox* m_language;
    QWidget* m_wordsBlock;
    QPlainTextEdit* m_words;
    QLabel* m_howTo;
};

} // namespace kivro
