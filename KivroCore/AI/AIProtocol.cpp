#include "KivroCore/AI/AIProtocol.h"

#include <cmath>
#include <limits>

namespace kivro::ai {

namespace {

using Json = nlohmann::json;

// The answer as JSON, or a discarded value when it does not parse.
Json parsed(std::string_view data) {
    return Json::parse(data.begin(), data.end(), nullptr, false);
}

std::optional<std::string> textMember(const Json& object, const char* name) {
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> wholeNumber(const Json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

} // namespace

std::string joinedPath(std::string_view basePath, std::string_view requestPath) {
    if (!requestPath.empty() && requestPath.front() == '/')
        requestPath.remove_prefix(1);
    std::string out(basePath);
    if (out.empty() || out.back() != '/')
        out += '/';
    out += requestPath;
    return out;
}

std::optional<std::string> messageFrom(std::string_view data) {
    return textMember(parsed(data), "message");
}

AIError errorFor(int status, std::string_view data) {
    const Json answer = parsed(data);
    const auto error = textMember(answer, "error");
    switch (status) {
    case 400:
        if (error == "empty_input")
            return AIError::server("There's nothing to work with here.");
        break;
    case 401:
    case 403:
        return AIError::notRegistered();
    case 413:
        return AIError::server("That's too much text for one go.");
    case 429:
        if (error == "quota")
            return AIError::quota(textMember(answer, "resetsAt"));
        return AIError::server("Slow down a little and try again.");
    case 503:
        return AIError::paused();
    default:
        break;
    }
    if (auto message = textMember(answer, "message"))
        return AIError::server(*message);
    std::string text = "The AI service returned " + std::to_string(status);
    if (error)
        text += " (" + *error + ")";
    return AIError::server(text + ".");
}

AIError endedWithoutDone() {
    return AIError::server("The AI stopped before finishing. Try again.");
}

StreamAction actionFor(const SSEEvent& event) {
    StreamAction action;
    if (event.event == "delta") {
        if (auto text = textMember(parsed(event.data), "text")) {
            action.kind = StreamAction::Kind::yield;
            action.text = std::move(*text);
        }
    } else if (event.event == "done") {
        action.kind = StreamAction::Kind::done;
    } else if (event.event == "error") {
        action.kind = StreamAction::Kind::fail;
        action.error =
            AIError::server(textMember(parsed(event.data), "message").value_or("The AI hit a snag."));
    }
    return action;
}

std::string registrationBody(std::string_view publicKeyBase64, std::string_view turnstileToken,
                             std::string_view appVersion) {
    Json body = {
        {"publicKey", publicKeyBase64}, {"turnstileToken", turnstileToken}, {"appVersion", appVersion}};
    return body.dump();
}

std::string installIdFromRegistration(int status, std::string_view data) {
    if (status >= 200 && status <= 299) {
        const Json answer = parsed(data);
        if (answer.is_discarded())
            throw AnswerFormatError();
        if (auto id = textMember(answer, "installId"))
            return *id;
    }
    throw AIError::server(
        messageFrom(data).value_or("Couldn't turn on AI (" + std::to_string(status) + ")."));
}

std::optional<QuotaAnswer> quotaAnswer(std::string_view data) {
    const Json answer = parsed(data);
    if (!answer.is_object())
        return std::nullopt;
    QuotaAnswer out;
    if (auto it = answer.find("actionsRemaining"); it != answer.end())
        out.actionsRemaining = wholeNumber(*it);
    return out;
}

Json objectAnswer(std::string_view data) {
    Json answer = parsed(data);
    if (answer.is_discarded())
        throw AnswerFormatError();
    if (!answer.is_object())
        throw AIError::server("The AI service sent something unexpected.");
    return answer;
}

std::string localeTag(std::string_view language, std::string_view region) {
    std::string out = language.empty() ? std::string("en") : std::string(language);
    if (region.size() == 2) {
        out += '-';
        out += region;
    }
    return out;
}

std::string lastErrorLine(std::string_view time, std::string_view path, std::string_view text) {
    std::string out(time);
    out += ' ';
    out += path;
    out += ": ";
    out += text;
    return out;
}

} // namespace kivro::ai
