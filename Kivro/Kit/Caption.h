#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kivro {

// The small dimmed plain-text line under a setting's title; the text may come from other programs.
QLabel* makeCaption(const QString& text, QWidget* parent);

// A settings section's bold title.
QLabel* makeSectionHeader(const QString& text, QWidget* parent);

} // namespace kivro
