#pragma once

#include "Kivro/Platform/ClipboardOwner.h"

namespace kivro {

class FakeClipboardOwner final : public ClipboardOwner {
public:
    bool answering = true;
    std::optional<RunningApp> owner;
    bool answers(double) override { return answering; }
    std::optional<RunningApp> app() override { return owner; }
};

} // namespace kivro
