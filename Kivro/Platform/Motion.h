#pragma once

#include "Kivro/Platform/Service.h"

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
template <> std::unique_ptr<Motion> backend::make<Motion>();
inline Motion& motion() {
    return service<Motion>();
}
inline void setMotion(std::unique_ptr<Motion> motion) {
    setService(std::move(motion));
}
} // namespace Platform

} // namespace kivro
