#pragma once

#include "Kivro/Memory/MemorySection.h"
#include "Kivro/Memory/MemoryView.h"

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace kivro {

// The one Memory window: made on show, destroyed with all it holds when closed, made again by the
// next show. Its geometry is kept in the setting "KivroMemory".
class MemoryWindow final {
public:
    MemoryWindow() = delete;

    // What the window is made with, asked for each time show() makes it.
    static void setParts(std::function<MemoryView::Parts()> parts);

    // Moves the window to `section`, shows and fronts it, then starts a knowledge pass and reloads
    // the to-dos.
    static void show(MemorySection section);
    // The window, or null while none is open.
    static QWidget* window();
    // What is selected in the window (rows, text): the accent dimmed so its light text stays readable.
    static QColor selectionColour();
    // The window's palette: dark whatever the desktop's colour scheme.
    static QPalette palette();
};

} // namespace kivro
