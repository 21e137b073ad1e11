// Feeds arbitrary bytes as the AI service's answers: the first byte picks the HTTP status, the
// rest is the body. Reading an answer never fails otherwise than as the user is told, and what it
// reads is what the body says.
#include "FuzzCheck.h"

#include "KivroCore/AI/AIProtocol.h"

#include <nlohmann/json.hpp>

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    if (size == 0)
        return 0;
    static constexpr std::array<int, 12> statuses{200, 201, 204, 299, 300, 400, 401, 403, 413, 429, 500, 503};
    const int status = statuses[data[0] % statuses.size()];
    const std::string_view body = fuzz::text(data + 1, size - 1);
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    const auto member = [&](const char* name) -> std::optional<std::string> {
        if (!json.is_object() || !json.contains(name) || !json[name].is_string())
            return std::nullopt;
        return json[name].get<std::string>();
    };

    FUZZ_CHECK(ai::messageFrom(body) == member("message"));
    const AIError error = ai::errorFor(status, body);
    FUZZ_CHECK(!error.description().empty());
    (void)ai::quotaAnswer(body);

    try {
        const std::string id = ai::installIdFromRegistration(status, body);
        FUZZ_CHECK(status >= 200 && status <= 299);
        FUZZ_CHECK(member("installId") == id);
    } catch (const ai::AnswerFormatError&) {
        FUZZ_CHECK(status >= 200 && status <= 299 && json.is_discarded());
    } catch (const AIError& e) {
        FUZZ_CHECK(e.kind() == AIError::Kind::server && !e.description().empty());
        FUZZ_CHECK(!member("installId") || status < 200 || status > 299);
    }
    return 0;
}
