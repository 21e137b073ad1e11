#pragma once

#include <QWidget>

namespace kivro {

// One line of text that came from outside, drawn as plain text: line breaks, other control
// characters and directional overrides become spaces and what does not fit ends in "…".
class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    const QColor& color() const { return m_color; }
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

// The text on one line: every run of control characters, line and paragraph separators and
// directional embeddings, overrides and isolates as one space.
QString oneLine(const QString& text);

} // namespace kivro
