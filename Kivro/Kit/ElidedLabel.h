#pragma once

#include <QWidget>

namespace kivro {

// One line of text that came from outside, drawn as plain text: line breaks, other control
// characters and directional overrides become spaces and what does not fit ends in "…", with the
// whole line in the tooltip.
class ElidedLabel final : public QWidget {
    Q_OBJECT
    // As a label's: whatever shows a line of text, elided or wrapped, is read the same way.
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    const QColor& color() const { return m_color; }
    // Where the "…" goes; at the end unless set (a path keeps its file name with Qt::ElideMiddle).
    void setElideMode(Qt::TextElideMode mode);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshToolTip();

    QString m_text;
    QColor m_color;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};

// The text on one line: every run of control characters, line and paragraph separators and
// directional embeddings, overrides and isolates as one space.
QString oneLine(const QString& text);

// Text from outside as a tooltip: never read as markup, and wrapped when it is long.
QString plainToolTip(const QString& text);

} // namespace kivro
