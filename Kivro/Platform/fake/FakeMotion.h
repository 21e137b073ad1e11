#pragma once

#include "Kivro/Platform/Motion.h"

namespace kivro {

class FakeMotion final : public Motion {
    Q_OBJECT
public:
    bool reduceMotion() const override { return m_reduce; }
    void set(bool reduce) {
        if (reduce == m_reduce)
            return;
        m_reduce = reduce;
        emit changed();
    }

private:
    bool m_reduce = false;
};

} // namespace kivro
