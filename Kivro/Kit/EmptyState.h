#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace kivro {

class SymbolImage;

// What an empty pane shows: one centred block of a symbol, what the pane will hold, how it fills,
// and at most one button that fills it. The block keeps a readable width whatever the pane's.
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBlockWidth = 420;
    static constexpr int kMargin = 24;

    EmptyState(const QString& symbol, const QString& title, const QString& detail, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    // An empty detail hides its line.
    void setDetail(const QString& detail);
    // The block's one button, made on the first call; later calls rename it.
    QAbstractButton* setAction(const QString& title);

    QLabel* title() const { return m_title; }
    QLabel* detail() const { return m_detail; }
    QAbstractButton* action() const { return m_action; }
    QWidget* block() const { return m_block; }

private:
    QWidget* m_block;
    SymbolImage* m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
    QAbstractButton* m_action = nullptr;
};

} // namespace kivro
