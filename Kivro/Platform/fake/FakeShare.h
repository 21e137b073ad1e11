#pragma once

#include "Kivro/Platform/Share.h"

#include <vector>

namespace kivro {

// Keeps every list of files it was asked to reveal.
class FakeShare final : public Share {
public:
    void reveal(const QList<QUrl>& files) override { revealed.push_back(files); }

    std::vector<QList<QUrl>> revealed;
};

} // namespace kivro
