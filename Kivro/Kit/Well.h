#pragma once

#include <QColor>
#include <QWidget>

namespace kivro {

// A rounded fill behind whatever is laid out in it: the notch's well colour unless told, corners of
// `radius`, a pill's when it is negative.
class Well final : public QWidget {
public:
    explicit Well(double radius, QWidget* parent = nullptr);
    Well(const QColor& fill, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
    double m_radius;
};

} // namespace kivro
