#include "KivroCore/Support/JsonDepth.h"

#include <algorithm>

namespace kivro {

JsonExtent jsonExtent(std::string_view text, std::size_t depthLimit, std::size_t valueLimit) {
    JsonExtent extent;
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            extent.depth = std::max(extent.depth, ++depth);
            if (depth > depthLimit || ++extent.values > valueLimit)
                return extent;
        } else if (c == ',') {
            if (++extent.values > valueLimit)
                return extent;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return extent;
}

bool jsonNestsDeeperThan(std::string_view text, std::size_t limit) {
    return jsonExtent(text, limit).depth > limit;
}

} // namespace kivro
