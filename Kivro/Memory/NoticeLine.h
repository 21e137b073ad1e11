#pragma once

#include <QMargins>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kivro {

class HUDModel;

// A line at the top of a Memory view that says what went wrong with what the user just did there:
// a warning symbol, the text and a close button. Hidden while it has nothing to say.
class NoticeLine final : public QWidget {
    Q_OBJECT
public:
    // `margins` keep the line off its view's edges.
    explicit NoticeLine(QMargins margins, QWidget* parent = nullptr);

    // Shows `text` (plain, wrapped) until it is closed, cleared or replaced.
    void say(const QString& text);
    void clear();
    QLabel* label() const { return m_text; }

    // The notice line of the nearest view holding `where`; null when none of them has one.
    static NoticeLine* around(const QWidget* where);
    // Something the user did failed at the memory store: logs `failure` (and `text`, which may
    // quote captured text, only at debug level), then shows
    // both in the notice line around `where`, or on the notch `hud` when no view there has one.
    static void report(const QWidget* where, const QString& text, const QString& failure, HUDModel* hud);

private:
    QLabel* m_text;
    QToolButton* m_close;
};

} // namespace kivro
