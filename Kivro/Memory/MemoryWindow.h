#pragma once

#include "Kivro/Memory/MemorySection.h"
#include "Kivro/Memory/MemoryView.h"

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kivro {

// The one Memory window: made on show, destroyed with all it holds when closed, made again by the
// next show. Its geometry is kept in the setting "KivroMemory". The app holds one of these; a
// window still open goes with it.
class MemoryWindow final {
public:
    // What the window is made with, asked for each time show() makes it.
    explicit MemoryWindow(std::function<MemoryView::Parts()> parts);
    ~MemoryWindow();
    MemoryWindow(const MemoryWindow&) = delete;
    MemoryWindow& operator=(const MemoryWindow&) = delete;

    // Moves the window to `section`, shows and fronts it, then starts a knowledge pass and reloads
    // the to-dos.
    void show(MemorySection section);
    // The window, or null while none is open.
    QWidget* window() const { return m_window; }
    // What is selected in the window (rows, text): the accent dimmed so its light text stays readable.
    static QColor selectionColour();
    // The window's palette: dark whatever the desktop's colour scheme.
    static QPalette palette();

private:
    std::function<MemoryView::Parts()> m_parts;
    QPointer<QWidget> m_window;
};

} // namespace kivro
