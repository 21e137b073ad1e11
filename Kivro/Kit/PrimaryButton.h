#pragma once

#include <QAbstractButton>

namespace kivro {

// The welcome tour's button: a black semibold label on an accent capsule, drawn a little smaller
// while pressed.
class PrimaryButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kivro
