#include "KivroCore/Memory/Redactor.h"

#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"
#include "KivroCore/Text/UrlParts.h"

#include <unicode/uchar.h>

#include <array>
#include <optional>
#include <span>

namespace kivro {

namespace {

using text::Regex;

// API keys of payment, AI, cloud, code-hosting and team-chat services, and PEM private keys.
// One pattern matching any of `parts`.
std::string alternation(std::span<const std::string_view> parts) {
    std::string out;
    for (auto part : parts) {
        if (!out.empty())
            out += "|";
        out += part;
    }
    return out;
}

// The private-key body may not contain another begin marker, so a run of unterminated markers
// is scanned once rather than once per marker; the nearest end marker still closes the block.
// Prefixes that no word or identifier ends in need no boundary before them: text run together by
// a layout or a copy ("Tokenghp_…", "xAKIA…") still has its secret masked.
std::string keyPattern() {
    static const std::array<std::string_view, 7> parts{
        R"((?:\b[pr]k|sk)[-_](?:live|test|proj|ant|or)[-_][A-Za-z0-9_-]{16,})",
        R"(sk-[A-Za-z0-9]{32,})",
        R"((?:AKIA|ASIA)[0-9A-Z]{16}\b)",
        R"(gh[pousr]_[A-Za-z0-9]{36,}\b)",
        R"(xox[abprs]-[A-Za-z0-9-]{10,})",
        R"(\bAIza[0-9A-Za-z_-]{35}\b)",
        R"(-----BEGIN [A-Z ]*PRIVATE KEY(?: BLOCK)?-----(?:(?!-----BEGIN )[\s\S])*?-----END [A-Z ]*PRIVATE KEY(?: BLOCK)?-----)",
    };
    return alternation(parts);
}

using Accept = bool (*)(std::string_view);

struct Mask {
    std::optional<Regex> regex; // absent when the pattern did not compile
    icu::UnicodeString replacement;
    bool rebuild = true;      // false: replace every match through the "$n" template
    Accept accept = nullptr;  // rebuild only: a match is masked when this accepts its text
    bool thenCutKeys = false; // follow with the mask of private keys cut before their end marker
    // Lower-case ASCII words of which the text must hold one for the pattern to match at all;
    // text without any of them skips the pattern (most text, as most masks are rare).
    std::vector<std::string_view> hints = {};
};

std::optional<Regex> compiled(std::string_view pattern) {
    try {
        return Regex(pattern);
    } catch (const text::RegexError&) {
        return std::nullopt;
    }
}

Mask rebuilt(std::string_view pattern, const char* replacement, Accept accept = nullptr) {
    return Mask{compiled(pattern), icu::UnicodeString::fromUTF8(replacement), true, accept};
}

Mask templated(std::string_view pattern, const char* replacement) {
    return Mask{compiled(pattern), icu::UnicodeString::fromUTF8(replacement), false, nullptr};
}

Mask hinted(Mask mask, std::initializer_list<std::string_view> hints) {
    mask.hints = hints;
    return mask;
}

// Tokens with a fixed prefix beyond the vendor keys above, each a whole token.
std::string prefixedTokenPattern() {
    static const std::array<std::string_view, 8> parts{
        // Code hosting: fine-grained and classic tokens of both big hosts, package registry.
        R"(github_pat_[A-Za-z0-9_]{36,})",
        R"(gl(?:pat|dt|rt|ptt|ft|imt|oas|soat|cbt|agent|wt|ffct)-[A-Za-z0-9_-]{20,})",
        R"(\bnpm_[A-Za-z0-9]{36}\b)",
        // Model hub, mail sending, OAuth client secrets.
        R"(\bhf_[A-Za-z0-9]{30,}\b)",
        R"(\bSG\.[A-Za-z0-9_-]{16,32}\.[A-Za-z0-9_-]{16,64})",
        R"(\bGOCSPX-[A-Za-z0-9_-]{24,})",
        // Restricted payment keys with a longer environment word.
        R"(\brk_(?:live|test)_[A-Za-z0-9]{16,})",
        // Chat webhooks: the address itself is the credential.
        R"(\bhttps?://(?:hooks\.slack\.com/(?:services|workflows|triggers)/[A-Za-z0-9/_+-]{16,}|(?:ptb\.|canary\.)?discord(?:app)?\.com/api/webhooks/[0-9]+/[A-Za-z0-9_-]{20,}))",
    };
    return alternation(parts);
}

// A value after a secret's name: quoted, or a run of non-blank text that is not a call or an
// index (so code such as `token = read_token(path)` stays) and not a plain literal.
#define KIVRO_SECRET_VALUE                                                                                   \
    R"((?!(?:true|false|null|none|nil|undefined)\b)(?:"[^"\n]+"|'[^'\n]+'|[^\s"'()\[\]{};,<>]++(?![(\[])))"

// Secrets named in settings, environment files, headers and command lines: the name and separator
// stay, the value goes. Each pattern starts at its keyword rather than at the start of the name,
// so the engine can skip ahead to the keyword; the rest of the name stays as it is anyway.
void addNamedSecretMasks(std::vector<Mask>& m) {
    // DB_PASSWORD=..., "password": "...", and the word in other languages.
    m.push_back(hinted(
        templated(R"((?i)((?:password|passwd)\s*[:=]\s*))" KIVRO_SECRET_VALUE, "$1[redacted:password]"),
        {"passw"}));
    m.push_back(hinted(
        templated(R"re((?i)((?:password|passwd)"\s*:\s*")(?:[^"\\\n]|\\.)+(?="))re", "$1[redacted:password]"),
        {"passw"}));
    m.push_back(hinted(
        templated(R"((?i)\b((?:passwort|kennwort|mot de passe|contrase\x{00F1}a|contrasena)\s*[:=]\s*)\S+)",
                  "$1[redacted:password]"),
        {"passwort", "kennwort", "mot de passe", "contrase"}));
    m.push_back(
        hinted(templated(R"((?i)(authorization\s*:\s*basic\s+)[A-Za-z0-9+/=]{4,})", "$1[redacted:password]"),
               {"basic"}));
    // The database client's -p option takes the password glued to it.
    m.push_back(hinted(
        templated(R"(\b(mysql(?:dump|admin)?\s(?:[^\n]{0,200}?\s)?-p)[^\s-]\S*)", "$1[redacted:password]"),
        {"mysql"}));
    // A password inside an address in running text, as redactURL masks it.
    m.push_back(hinted(templated(R"((://[^\s:/@\[\]]+:)[^\s/@]+(?=@[A-Za-z0-9\[]))", "$1[redacted:password]"),
                       {"@"}));
    // Keys, tokens and secrets by name. Unquoted values must read like generated text (a digit, or
    // twelve characters or more), so prose such as "secret: yes" stays.
    m.push_back(hinted(
        templated(
            R"((?i)((?:secret|token|api_?key|access_?key)\s*[:=]\s*)(?=[^\s]*[0-9]|[^\s]{12}))" KIVRO_SECRET_VALUE,
            "$1[redacted:key]"),
        {"secret", "token", "apikey", "api_key", "accesskey", "access_key"}));
    m.push_back(
        hinted(templated(R"re((?i)((?:secret|token|api_?key|access_?key)"\s*:\s*")(?:[^"\\\n]|\\.)+(?="))re",
                         "$1[redacted:key]"),
               {"secret", "token", "apikey", "api_key", "accesskey", "access_key"}));
    m.push_back(
        hinted(templated(R"(((?:Shared)?AccountKey\s*=\s*|SharedAccessKey\s*=\s*)[A-Za-z0-9+/]{20,}={0,2})",
                         "$1[redacted:key]"),
               {"accountkey", "accesskey"}));
}

bool acceptIBAN(std::string_view s) {
    return Redactor::isValidIBAN(s);
}
bool acceptCard(std::string_view s) {
    return Redactor::luhn(s);
}

// The masks in the order they are applied.
const std::vector<Mask>& masks() {
    static const std::vector<Mask> all = [] {
        std::vector<Mask> m;
        // A token glued to the word before it counts only when its second part is JSON too.
        m.push_back(rebuilt(R"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})"
                            R"(|eyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{8,})",
                            "[redacted:token]"));
        m.push_back(rebuilt(keyPattern(), "[redacted:key]"));
        m.back().thenCutKeys = true;
        m.push_back(hinted(rebuilt(prefixedTokenPattern(), "[redacted:key]"),
                           {"github_pat_",     "glpat-",        "gldt-",   "glrt-",  "glptt-",   "glft-",
                            "glimt-",          "gloas-",        "glsoat-", "glcbt-", "glagent-", "glwt-",
                            "glffct-",         "npm_",          "hf_",     "sg.",    "gocspx-",  "rk_",
                            "hooks.slack.com", "/api/webhooks/"}));
        addNamedSecretMasks(m);
        m.push_back(templated(R"((?i)\b(password|passwd|pwd|passcode)(\s*[:=]\s*|\s+is\s+)\S+)",
                              "$1$2[redacted:password]"));
        m.push_back(
            templated(R"((?i)(\b(?:cvv2?|cvc|security code)\b[^\d\n]{0,12})\d{3,4}\b)", "$1[redacted:cvv]"));
        m.push_back(
            templated(R"((?i)(\b(?:otp|code|verification code|passcode|pin)\b[^\d\n]{0,24})\d{4,8}\b)",
                      "$1[redacted:otp]"));
        m.push_back(rebuilt(R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]){11,30}\b)", "[redacted:iban]", acceptIBAN));
        m.push_back(rebuilt(R"(\b(?:\d[ -]?){12,18}\d\b)", "[redacted:card]", acceptCard));
        m.push_back(rebuilt(R"(\b\d{3}-\d{2}-\d{4}\b)", "[redacted:ssn]"));
        m.push_back(
            rebuilt(R"((?<!\d )(?<![A-Z]{4} )\b[2-9]\d{3} \d{4} \d{4}\b(?! ?[A-Z0-9]{2}))", "[redacted:id]"));
        return m;
    }();
    return all;
}

const Regex& privateKeyBegin() {
    static const Regex re(R"(-----BEGIN [A-Z ]*PRIVATE KEY(?: BLOCK)?-----)");
    return re;
}

const icu::UnicodeString& keyMask() {
    static const icu::UnicodeString mask = icu::UnicodeString::fromUTF8("[redacted:key]");
    return mask;
}

icu::UnicodeString applyMask(const Mask& mask, const icu::UnicodeString& text) {
    if (!mask.regex)
        return text;
    if (!mask.rebuild)
        return mask.regex->replaceAllUtf16(text, mask.replacement);
    auto matches = mask.regex->allMatchesUtf16(text);
    if (matches.empty())
        return text;
    icu::UnicodeString out;
    int32_t cursor = 0;
    for (const auto& match : matches) {
        auto range = match.range();
        if (mask.accept && !mask.accept(match.group()))
            continue;
        out.append(text, cursor, range.location - cursor);
        out.append(mask.replacement);
        cursor = range.end();
    }
    out.append(text, cursor, text.length() - cursor);
    return out;
}

bool isBase64Unit(UChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// A line that belongs to a PEM body: base64 that is long or does not read as a word (it has a
// digit or sign, or a capital right after a small letter, as in "AwEH" but not "Thanks"), an
// encryption header, or the start of an end marker.
bool isKeyBodyLine(const icu::UnicodeString& line) {
    int32_t start = 0;
    int32_t end = line.length();
    auto blank = [](UChar c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (start < end && blank(line[start]))
        ++start;
    while (end > start && blank(line[end - 1]))
        --end;
    if (start == end)
        return false;
    if (line.compare(start, 5, icu::UnicodeString(u"-----")) == 0)
        return true;
    bool base64 = true;
    bool wordLike = true;
    for (int32_t i = start; i < end; ++i) {
        UChar c = line[i];
        base64 = base64 && isBase64Unit(c);
        bool capitalAfterSmall =
            i > start && c >= 'A' && c <= 'Z' && line[i - 1] >= 'a' && line[i - 1] <= 'z';
        wordLike = wordLike && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && !capitalAfterSmall;
    }
    if (base64)
        return end - start >= 16 || !wordLike;
    // The two headers of an encrypted key: "Proc-Type: 4,ENCRYPTED", "DEK-Info: AES-128-CBC,...".
    icu::UnicodeString content = line.tempSubString(start, end - start);
    // An armoured PGP key may also carry "Version:" and "Comment:" headers.
    return content.startsWith(icu::UnicodeString(u"Proc-Type:")) ||
           content.startsWith(icu::UnicodeString(u"DEK-Info:")) ||
           content.startsWith(icu::UnicodeString(u"Version:")) ||
           content.startsWith(icu::UnicodeString(u"Comment:"));
}

// The rest of a begin-marker line is key material when every space-separated piece is base64.
bool isKeyRemainder(const icu::UnicodeString& rest) {
    bool any = false;
    for (int32_t i = 0; i < rest.length(); ++i) {
        UChar c = rest[i];
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        if (!isBase64Unit(c))
            return false;
        any = true;
    }
    return any;
}

// A private key whose end marker is missing (the text was cut inside it): masks the begin marker,
// key material on its line and the key lines after it. Complete blocks are already masked.
icu::UnicodeString maskUnterminatedKeys(const icu::UnicodeString& text) {
    if (text.indexOf(u"-----BEGIN ", 11, 0) < 0)
        return text;
    icu::UnicodeString out;
    int32_t cursor = 0;
    while (auto match = privateKeyBegin().firstMatchUtf16(text, cursor)) {
        const auto range = match->range();
        auto lineEndFrom = [&](int32_t from) {
            int32_t nl = text.indexOf(static_cast<UChar>('\n'), from);
            return nl < 0 ? text.length() : nl;
        };
        int32_t end = range.end();
        int32_t lineEnd = lineEndFrom(end);
        if (isKeyRemainder(text.tempSubString(end, lineEnd - end)))
            end = lineEnd;
        // Following lines: key lines extend the mask; a blank line is passed over only when a
        // key line follows it (encrypted keys put one after their headers).
        int32_t next = lineEnd;
        while (next < text.length()) {
            int32_t from = next + 1;
            int32_t to = lineEndFrom(from);
            icu::UnicodeString line = text.tempSubString(from, to - from);
            if (isKeyBodyLine(line)) {
                end = to;
            } else if (!text::isBlank(text::toUtf8(line))) {
                break;
            }
            next = to;
        }
        out.append(text, cursor, range.location - cursor);
        out.append(keyMask());
        cursor = end;
    }
    out.append(text, cursor, text.length() - cursor);
    return out;
}

const Regex& privateKeyEnd() {
    static const Regex re(R"(-----END [A-Z ]*PRIVATE KEY(?: BLOCK)?-----)");
    return re;
}

// A private key whose begin marker scrolled out of the text: the key lines right above an end
// marker (blank lines between them passed over) are masked with it. Complete blocks and keys cut
// at their end are already masked, so every end marker left has lost its start.
icu::UnicodeString maskHeadlessKeys(const icu::UnicodeString& text) {
    if (text.indexOf(u"-----END ", 9, 0) < 0)
        return text;
    icu::UnicodeString out;
    int32_t cursor = 0;
    int32_t from = 0;
    while (auto match = privateKeyEnd().firstMatchUtf16(text, from)) {
        const auto range = match->range();
        from = range.end();
        // The start of the marker's line; text before the marker on its line must be key text.
        int32_t start = range.location;
        int32_t lineStart = start > 0 ? text.lastIndexOf(static_cast<UChar>('\n'), 0, start) + 1 : 0;
        if (lineStart < cursor)
            lineStart = cursor;
        if (lineStart < start && !isKeyRemainder(text.tempSubString(lineStart, start - lineStart)))
            continue;
        start = lineStart;
        int32_t keyLines = 0;
        int32_t probe = start;
        while (probe > cursor) {
            int32_t prevEnd = probe - 1; // the line feed ending the line above
            int32_t prevStart = text.lastIndexOf(static_cast<UChar>('\n'), cursor, prevEnd - cursor) + 1;
            if (prevStart < cursor)
                prevStart = cursor;
            icu::UnicodeString line = text.tempSubString(prevStart, prevEnd - prevStart);
            if (isKeyBodyLine(line) && !line.startsWith(icu::UnicodeString(u"-----"))) {
                start = prevStart;
                ++keyLines;
            } else if (!text::isBlank(text::toUtf8(line))) {
                break;
            }
            probe = prevStart;
        }
        if (keyLines == 0)
            continue;
        out.append(text, cursor, start - cursor);
        out.append(keyMask());
        cursor = range.end();
    }
    out.append(text, cursor, text.length() - cursor);
    return out;
}

// Whether the text can hold a match of the mask. `lowered` is the original text with ASCII
// letters in lower case: a mask only ever removes text or puts in a label, neither of which
// makes a hint appear.
bool mayMatch(const Mask& mask, std::string_view lowered) {
    if (mask.hints.empty())
        return true;
    for (auto hint : mask.hints)
        if (lowered.find(hint) != std::string_view::npos)
            return true;
    return false;
}

icu::UnicodeString redactUtf16(icu::UnicodeString text, std::string_view original) {
    if (text.isEmpty())
        return text;
    const std::string lowered = kivro::text::asciiLowercased(original);
    for (const auto& mask : masks()) {
        if (!mayMatch(mask, lowered))
            continue;
        text = applyMask(mask, text);
        if (mask.thenCutKeys)
            text = maskHeadlessKeys(maskUnterminatedKeys(text));
    }
    return text;
}

// ---- URLs --------------------------------------------------------------------------------------

std::string percentDecoded(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && text::hexValue(s[i + 1]) >= 0 &&
            text::hexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(text::hexValue(s[i + 1]) * 16 + text::hexValue(s[i + 2])));
            i += 2;
        } else if (plusIsSpace && s[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

enum class SecretName { none, password, token };

// Parameter names that carry credentials in OAuth, signed-URL and login flows.
SecretName secretName(std::string_view rawName) {
    std::string name = kivro::text::asciiLowercased(percentDecoded(rawName, true));
    if (name == "token_type")
        return SecretName::none;
    static const std::array<std::string_view, 6> passwordWords{"password", "passwd",   "pwd",
                                                               "pass",     "passcode", "pin"};
    for (auto word : passwordWords)
        if (name == word)
            return SecretName::password;
    if (name.find("password") != std::string::npos || name.find("passwd") != std::string::npos)
        return SecretName::password;
    static const std::array<std::string_view, 14> exact{
        "code",   "key",    "sig",    "sid",     "otp",  "jwt",           "auth",
        "ticket", "bearer", "secret", "session", "hash", "authorization", "session_id"};
    for (auto word : exact)
        if (name == word)
            return SecretName::token;
    static const std::array<std::string_view, 8> parts{"token",   "secret",    "apikey",     "api_key",
                                                       "api-key", "signature", "credential", "sessionid"};
    for (auto part : parts)
        if (name.find(part) != std::string::npos)
            return SecretName::token;
    if (name.ends_with("_key") || name.ends_with("-key"))
        return SecretName::token;
    return SecretName::none;
}

// A value that reads like a generated token rather than words: long, without spaces, made of
// base64 or hex characters, with digits and either both letter cases or mostly digits.
bool looksLikeToken(std::string_view rawValue) {
    std::string v = percentDecoded(rawValue, false);
    if (v.size() < 24)
        return false;
    std::size_t digits = 0;
    bool upper = false;
    bool lower = false;
    for (char c : v) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c >= 'A' && c <= 'Z')
            upper = true;
        else if (c >= 'a' && c <= 'z')
            lower = true;
        else if (c != '-' && c != '_' && c != '.' && c != '~' && c != '+' && c != '/' && c != '=')
            return false;
    }
    return digits > 0 && ((upper && lower) || digits * 4 >= v.size());
}

// "name=value&name=value" with each secret value masked; separators and names kept.
std::string maskParameters(std::string_view params) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= params.size()) {
        auto amp = params.find('&', pos);
        if (amp == std::string_view::npos)
            amp = params.size();
        std::string_view pair = params.substr(pos, amp - pos);
        auto eq = pair.find('=');
        std::string_view name = eq == std::string_view::npos ? std::string_view() : pair.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? pair : pair.substr(eq + 1);
        if (eq != std::string_view::npos)
            out.append(name).append("=");
        if (value.empty()) {
        } else if (auto kind = secretName(name); kind != SecretName::none) {
            out += kind == SecretName::password ? "[redacted:password]" : "[redacted:token]";
        } else if (looksLikeToken(value)) {
            out += "[redacted:token]";
        } else {
            std::string decoded = percentDecoded(value, true);
            std::string masked = Redactor::redact(decoded);
            out += masked == decoded ? std::string(value) : masked;
        }
        if (amp < params.size())
            out += "&";
        pos = amp + 1;
    }
    return out;
}

} // namespace

std::string Redactor::redact(std::string_view text) {
    if (text.empty())
        return std::string();
    return text::toUtf8(redactUtf16(text::toUnicode(text), text));
}

std::vector<std::string> Redactor::redactLines(const std::vector<std::string>& lines) {
    if (lines.empty())
        return {};
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            joined += '\n';
        joined += lines[i];
    }
    std::string masked = redact(joined);
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        auto nl = masked.find('\n', pos);
        out.push_back(masked.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    return out;
}

std::string Redactor::redactURL(std::string_view url) {
    auto parts = text::UrlParts::parse(url);
    if (!parts || (parts->scheme.empty() && !parts->hasAuthority))
        return redact(url);
    if (parts->userinfo) {
        auto colon = parts->userinfo->find(':');
        if (colon != std::string::npos && colon + 1 < parts->userinfo->size())
            parts->userinfo = parts->userinfo->substr(0, colon + 1) + "[redacted:password]";
    }
    parts->path = redact(parts->path);
    if (parts->query)
        parts->query = maskParameters(*parts->query);
    if (parts->fragment) {
        if (parts->fragment->find('=') != std::string::npos)
            parts->fragment = maskParameters(*parts->fragment);
        else if (looksLikeToken(*parts->fragment))
            parts->fragment = "[redacted:token]";
        else
            parts->fragment = redact(*parts->fragment);
    }
    return parts->toString();
}

bool Redactor::isValidIBAN(std::string_view text) {
    std::string compact;
    for (char c : text)
        if (c != ' ')
            compact.push_back(c);
    icu::UnicodeString s = text::toUnicode(text::uppercased(compact));
    if (s.countChar32() < 15 || s.countChar32() > 34)
        return false;
    s = icu::UnicodeString(s, s.moveIndex32(0, 4)) + icu::UnicodeString(s, 0, s.moveIndex32(0, 4));
    int remainder = 0;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        int value;
        if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER)
            value = u_charDigitValue(c);
        else if (c >= 'A' && c <= 'Z')
            value = c - 'A' + 10;
        else
            return false;
        if (value >= 10)
            remainder = (remainder * 10 + value / 10) % 97;
        remainder = (remainder * 10 + value % 10) % 97;
    }
    return remainder == 1;
}

bool Redactor::luhn(std::string_view text) {
    std::vector<int> digits;
    icu::UnicodeString s = text::toUnicode(text);
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER)
            digits.push_back(u_charDigitValue(c));
    }
    if (digits.size() < 13 || digits.size() > 19)
        return false;
    bool allSame = true;
    for (int d : digits)
        allSame = allSame && d == digits.front();
    if (allSame)
        return false;
    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it;
        if (doubled) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

} // namespace kivro
