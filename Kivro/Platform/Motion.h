#pragma once

#include <QObject>

#include <memory>

namespace kivro {

// The desktop's wish for less motion (animations switched off).
class Motion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;

signals:
    void changed();
};

namespace Platform {
Motion& motion();
void setMotion(std::unique_ptr<Motion> motion);
} // namespace Platform

} // namespace kivro
