#pragma once

#include "Kivro/Platform/ClipboardOwner.h"

namespace kivro {

class FakeClipboardOwner final : public ClipboardOwner {
public:
    bool answering = true;
    bool answers(double) override { return answering; }
};

} // namespace kivro
