// Feeds arbitrary bytes as the human-check page's message. A token must be a non-empty string of
// at most 8 KB that, written back as JSON, reads as the same token.
#include "KivroCore/AI/VerifyMessage.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto token = VerifyMessage::token(bytes)) {
        if (token->empty() || token->size() > VerifyMessage::kMaxTokenBytes)
            std::abort();
        const std::string again =
            nlohmann::json(*token).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (VerifyMessage::token(again) != token && again.find("\\ufffd") == std::string::npos)
            std::abort();
    }
    return 0;
}
