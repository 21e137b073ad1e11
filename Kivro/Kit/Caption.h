#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

namespace kivro {

// The small dimmed plain-text line under a setting's title; the text may come from other programs.
QLabel* makeCaption(const QString& text, QWidget* parent);

// A plain-text label in `font` and `colour`; the text may come from other programs.
QLabel* makePlainLabel(const QString& text, const QFont& font, const QColor& colour,
                       QWidget* parent = nullptr);

// A settings section's bold title.
QLabel* makeSectionHeader(const QString& text, QWidget* parent);

} // namespace kivro
