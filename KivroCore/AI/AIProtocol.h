#pragma once

#include "KivroCore/AI/AIError.h"
#include "KivroCore/AI/SSEEvent.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The rules of the AI service's protocol that need no network: joining paths, reading answers,
// mapping error answers and stream events to what the user sees.
namespace kivro::ai {

// An answer that should have been JSON and is not.
class AnswerFormatError final : public std::runtime_error {
public:
    AnswerFormatError()
        : std::runtime_error("The answer couldn't be read because it isn't in the correct format.") {}
};

// An error answer is read up to this many bytes plus one; a longer body only loses its end.
inline constexpr std::size_t kErrorBodyLimit = 4096;

// The service root's own path with a request path below it: "/api" and "/v1/chat" give
// "/api/v1/chat". One leading "/" of `requestPath` is dropped first, so "v1/register" joins alike.
std::string joinedPath(std::string_view basePath, std::string_view requestPath);

// The text member "message" of a JSON object answer.
std::optional<std::string> messageFrom(std::string_view data);

// The failure an error answer (any status but 200) stands for.
AIError errorFor(int status, std::string_view data);

// The failure of a stream whose bytes ended without a "done" event.
AIError endedWithoutDone();

// What one event of a streamed answer asks of the stream.
struct StreamAction {
    enum class Kind { yield, done, fail, ignore };
    Kind kind = Kind::ignore;
    std::string text;             // for yield
    std::optional<AIError> error; // for fail
};
StreamAction actionFor(const SSEEvent& event);

// The compact registration request.
std::string registrationBody(std::string_view publicKeyBase64, std::string_view turnstileToken,
                             std::string_view appVersion);

// The install id of a registration answer. Throws AnswerFormatError for a 2xx answer that is not
// JSON, AIError::server for every other failure.
std::string installIdFromRegistration(int status, std::string_view data);

// A "/v1/quota" answer that is a JSON object; `actionsRemaining` is set when the member is a whole
// number. Nothing when the answer is not a JSON object (the known value then stays).
struct QuotaAnswer {
    std::optional<std::int64_t> actionsRemaining;
};
std::optional<QuotaAnswer> quotaAnswer(std::string_view data);

// The JSON object of a 200 answer. Throws AnswerFormatError when it is not JSON and
// AIError::server when it is JSON but not an object.
nlohmann::json objectAnswer(std::string_view data);

// "pt-BR" from "pt" and "BR"; a region that is not two characters ("419") is left off, and no
// language gives "en".
std::string localeTag(std::string_view language, std::string_view region);

// The line kept as the client's last failure: "<time> <path>: <text>".
std::string lastErrorLine(std::string_view time, std::string_view path, std::string_view text);

} // namespace kivro::ai
