#pragma once

#include <QWidget>

namespace kivro {

// A panel: its content padded on every edge, top-left aligned, over a rounded well.
class Card final : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget* content, double padding, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace kivro
