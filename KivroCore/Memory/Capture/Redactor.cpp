#include "KivroCore/Memory/Capture/Redactor.h"

#include "KivroCore/Memory/Capture/RecoveryWords.h"

#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"
#include "KivroCore/Text/UrlParts.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <map>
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
// a layout or a copy ("Tokenghp_…", "xAKIA…") still has its secret masked. A token's end needs no
// boundary either: a body runs as far as its characters go, and whatever is glued on after it
// ("ghp_…_", "AIza…x") goes with it. Two-letter kinds glued to a word count when a digit comes
// early in the body, as in generated keys but not in identifiers such as "framework_test_suite".
std::string keyPattern() {
    static const std::array<std::string_view, 8> parts{
        R"((?:\b[pr]k|sk)[-_](?:live|test|proj|ant|or)[-_][A-Za-z0-9_-]{16,})",
        R"([pr]k[-_](?:live|test)[-_](?=[A-Za-z_-]{0,40}[0-9])[A-Za-z0-9_-]{16,})",
        R"(sk-[A-Za-z0-9]{32,})",
        // An access key is exactly 16 characters after its prefix: a longer run of capitals and
        // digits is some other word, unless what runs on is a capitalised word or the next key.
        R"((?:AKIA|ASIA)[0-9A-Z]{16}(?:(?![0-9A-Z])|(?=[A-Z][a-z]|(?:AKIA|ASIA)[0-9A-Z]{16})))",
        R"(gh[pousr]_[A-Za-z0-9]{36,})",
        R"(xox[abprs]-[A-Za-z0-9-]{10,})",
        R"(AIza[0-9A-Za-z_-]{35,})",
        R"(-----BEGIN [A-Z ]*PRIVATE KEY(?: BLOCK)?-----(?:(?!-----BEGIN )[\s\S])*?-----END [A-Z ]*PRIVATE KEY(?: BLOCK)?-----)",
    };
    return alternation(parts);
}

// A part of the text that a mask replaces with its label, in UTF-16 units.
struct Cut {
    int32_t from = 0;
    int32_t to = 0;
};
using Cuts = std::vector<Cut>;

struct CheckedNumber;

struct Mask {
    std::optional<Regex> regex; // absent when the pattern did not compile
    icu::UnicodeString label;
    // How many of the pattern's first groups stay in front of the label (a secret's name and its
    // separator); the rest of the match goes.
    int kept = 0;
    const CheckedNumber* number = nullptr; // the runs a check must accept a part of
    // Tokens run together must all go: matches may overlap and are joined (tokenCuts).
    bool tokens = false;
    bool thenCutKeys = false; // follow with the mask of private keys cut before their end marker
    // Lower-case ASCII words of which the text must hold one for the pattern to match at all;
    // text without any of them skips the pattern (most text, as most masks are rare).
    std::vector<std::string_view> hints = {};
    bool nonAscii = false; // text beyond ASCII may hold a match too, whatever the hints
    // The mask is run again over the text with the line breaks inside tokens taken out, as
    // terminals and narrow editors hard-wrap them.
    bool wrapped = false;
    // Finds the cuts itself, in place of a pattern.
    Cuts (*find)(const icu::UnicodeString& text) = nullptr;
};

// A mask whose cuts `find` gives.
Mask finding(Cuts (*find)(const icu::UnicodeString&), const char* label) {
    Mask mask{std::nullopt, icu::UnicodeString::fromUTF8(label)};
    mask.find = find;
    return mask;
}

std::optional<Regex> compiled(std::string_view pattern) {
    try {
        return Regex(pattern);
    } catch (const text::RegexError&) {
        return std::nullopt;
    }
}

Mask rebuilt(std::string_view pattern, const char* label, const CheckedNumber* number = nullptr) {
    return Mask{compiled(pattern), icu::UnicodeString::fromUTF8(label), 0, number};
}

Mask keeping(int groups, std::string_view pattern, const char* label) {
    return Mask{compiled(pattern), icu::UnicodeString::fromUTF8(label), groups};
}

Mask tokens(Mask mask) {
    mask.tokens = true;
    return mask;
}

Mask hinted(Mask mask, std::vector<std::string_view> hints) {
    mask.hints = std::move(hints);
    return mask;
}

Mask wrapped(Mask mask) {
    mask.wrapped = true;
    return mask;
}

// Tokens with a fixed prefix beyond the vendor keys above, each a whole token; like them, also
// when glued to the word before or after.
std::string prefixedTokenPattern() {
    static const std::array<std::string_view, 12> parts{
        // Code hosting: fine-grained and classic tokens of both big hosts, package registry.
        R"(github_pat_[A-Za-z0-9_]{36,})",
        R"(gl(?:pat|dt|rt|ptt|ft|imt|oas|soat|cbt|agent|wt|ffct)-[A-Za-z0-9_-]{20,})",
        R"(npm_[A-Za-z0-9]{36,})",
        // Model hub, mail sending, OAuth client secrets.
        R"(hf_[A-Za-z0-9]{30,})",
        R"(SG\.[A-Za-z0-9_-]{16,32}\.[A-Za-z0-9_-]{16,})",
        R"(GOCSPX-[A-Za-z0-9_-]{24,})",
        // Restricted payment keys with a longer environment word.
        R"(\brk_(?:live|test)_[A-Za-z0-9]{16,})",
        // Chat webhooks: the address itself is the credential, with its scheme or without, also
        // glued to the word before it.
        R"((?:https?://)?(?:hooks\.slack\.com/(?:services|workflows|triggers)/[A-Za-z0-9/_+-]{16,}|(?:ptb\.|canary\.)?discord(?:app)?\.com/api/webhooks/[0-9]+/[A-Za-z0-9_-]{20,}))",
        // Chat bots: the bot's number, a colon and 35 characters that start "AA"; also inside an
        // address ("…/bot123456789:AA…").
        R"([0-9]{8,10}:AA[A-Za-z0-9_-]{33,})",
        // Cloud hosting (personal, OAuth and refresh tokens) and shop admin tokens: hex bodies.
        R"(do[opr]_v1_[a-f0-9]{64,})",
        R"(shp(?:at|ca|pa|ss)_[a-fA-F0-9]{32,})",
        // Webhook signing secrets.
        R"(whsec_[A-Za-z0-9+/=]{24,})",
    };
    return alternation(parts);
}

// A value after a secret's name: quoted, or a run of non-blank text that is not a call or an
// index (so code such as `token = read_token(path)` stays) and not a plain literal.
#define KIVRO_SECRET_VALUE                                                                                   \
    R"((?!(?:true|false|null|none|nil|undefined)\b)(?:"[^"\n]+"|'[^'\n]+'|[^\s"'()\[\]{};,<>]++(?![(\[])))"

// The secret half of a cloud access key pair, which consoles and the file they hand out show
// under or beside its name without `=`: the first run of exactly 40 base64 characters (with
// both letter cases and a digit or sign) in the 300 characters after "secret access key".
Cuts cloudSecretKeyCuts(const icu::UnicodeString& text) {
    static const Regex label(R"((?i)secret[ _-]?access[ _-]?key)");
    Cuts cuts;
    auto keyUnit = [](UChar c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
               c == '+';
    };
    int32_t cursor = 0;
    while (auto match = label.firstMatchUtf16(text, cursor)) {
        const int32_t from = match->range().end();
        const int32_t limit = std::min(text.length(), from + 300);
        cursor = from;
        for (int32_t i = from; i < limit;) {
            if (!keyUnit(text[i])) {
                ++i;
                continue;
            }
            int32_t end = i;
            bool upper = false, lower = false, other = false;
            while (end < text.length() && keyUnit(text[end])) {
                const UChar c = text[end++];
                upper = upper || (c >= 'A' && c <= 'Z');
                lower = lower || (c >= 'a' && c <= 'z');
                other = other || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            }
            if (end - i == 40 && upper && lower && other && (end == text.length() || text[end] != u'=')) {
                cuts.push_back({i, end});
                cursor = end;
                break;
            }
            i = end;
        }
    }
    return cuts;
}

// Wallet recovery phrases: 12 to 24 words of the published list, after a label such as
// "Recovery phrase" or "Seed phrase", or 12, 15, 18, 21 or 24 of them alone on their lines (in
// a row, in a grid, one a line), also numbered as wallets show them ("1. … 2. …").
Cuts recoveryPhraseCuts(const icu::UnicodeString& text) {
    static const Regex label(
        R"((?i)\b(?:(?:secret[ _-]?)?(?:recovery|seed|backup|mnemonic|wallet)[ _-]?(?:phrase|words)\b)"
        R"(|(?:mnemonic|seed)\b(?=[^\S\n]*[:\x{FF1A}=]))[^\S\n]*[:\x{FF1A}=]?)");
    enum class Kind { word, number, label, other };
    struct Item {
        int32_t from;
        int32_t to;
        Kind kind;
        bool startsLine;
    };
    Cuts cuts;
    // Cheap refusal: a phrase has at least 12 words of small letters.
    int32_t spaces = 0;
    for (int32_t i = 0; i < text.length() && spaces < 11; ++i)
        spaces += u_isUWhiteSpace(text[i]);
    if (spaces < 11)
        return cuts;
    std::vector<Cut> labels;
    for (const auto& match : label.allMatchesUtf16(text))
        labels.push_back({match.range().location, match.range().end()});
    std::vector<Item> items;
    std::size_t nextLabel = 0;
    bool lineStart = true;
    std::string word;
    for (int32_t i = 0; i < text.length();) {
        const UChar c = text[i];
        if (u_isUWhiteSpace(c)) {
            lineStart = lineStart || c == u'\n';
            ++i;
            continue;
        }
        while (nextLabel < labels.size() && labels[nextLabel].to <= i)
            ++nextLabel;
        int32_t end = i;
        Kind kind;
        if (nextLabel < labels.size() && labels[nextLabel].from <= i) {
            end = labels[nextLabel].to;
            kind = Kind::label;
        } else {
            while (end < text.length() && !u_isUWhiteSpace(text[end]))
                ++end;
            word.clear();
            bool letters = true;
            for (int32_t k = i; k < end && letters; ++k) {
                const UChar l = text[k];
                letters = (l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z');
                if (letters)
                    word += static_cast<char>(l | 0x20);
            }
            // A position number: "1", "01", "1.", "1)", "#1".
            int32_t digits = 0, k = i + (text[i] == u'#');
            for (; k < end && text[k] >= '0' && text[k] <= '9'; ++k)
                ++digits;
            const bool numbered = digits >= 1 && digits <= 2 &&
                                  (k == end || (k + 1 == end && (text[k] == u'.' || text[k] == u')')));
            kind = letters && end - i <= 8 && isRecoveryWord(word) ? Kind::word
                   : numbered                                      ? Kind::number
                                                                   : Kind::other;
        }
        items.push_back({i, end, kind, lineStart});
        lineStart = false;
        i = end;
    }
    auto inPhrase = [&](std::size_t k) {
        return items[k].kind == Kind::word || items[k].kind == Kind::number;
    };
    auto isLength = [](std::size_t words) { return words >= 12 && words <= 24 && words % 3 == 0; };
    // After a label, the words that follow it, as many as phrases have (24 at most), and of those
    // lengths the longest that ends a line: words of the list may follow on the next line.
    for (std::size_t r = 1; r < items.size(); ++r) {
        if (items[r - 1].kind != Kind::label || !inPhrase(r))
            continue;
        std::size_t stop = items.size();
        bool endsLine = false;
        for (std::size_t k = r, taken = 0; k < items.size() && inPhrase(k) && taken < 24; ++k) {
            if (items[k].kind != Kind::word)
                continue;
            const bool lineEnd = k + 1 == items.size() || items[k + 1].startsLine;
            if (isLength(++taken) && (lineEnd || !endsLine)) {
                stop = k;
                endsLine = lineEnd;
            }
        }
        if (stop == items.size())
            continue;
        std::size_t first = r;
        while (items[first].kind != Kind::word)
            ++first;
        cuts.push_back({items[first].from, items[stop].to});
    }
    // Alone: whole lines of nothing but words of the list and position numbers, as many words as
    // a phrase has.
    for (std::size_t line = 0; line < items.size();) {
        std::size_t end = line;
        std::size_t words = 0;
        std::optional<std::size_t> first;
        std::size_t last = line;
        while (end < items.size()) {
            std::size_t lineEnd = end + 1;
            while (lineEnd < items.size() && !items[lineEnd].startsLine)
                ++lineEnd;
            bool pure = true;
            for (std::size_t k = end; k < lineEnd && pure; ++k)
                pure = inPhrase(k);
            if (!pure)
                break;
            for (std::size_t k = end; k < lineEnd; ++k)
                if (items[k].kind == Kind::word) {
                    ++words;
                    first = first.value_or(k);
                    last = k;
                }
            end = lineEnd;
        }
        if (first && isLength(words))
            cuts.push_back({items[*first].from, items[last].to});
        line = std::max(end, line + 1);
        while (line < items.size() && !items[line].startsLine)
            ++line;
    }
    return cuts;
}

// The words for a password in the languages most used on the web, each as a whole word, and
// those of scripts written without spaces also right after other words.
std::string passwordWords() {
    return R"((?:(?<![\p{L}\p{M}])(?:pass(?:word|wd|phrase|code)|contrase(?:\x{00F1}|n)a|contrasenya|passwort|kennwort)"
           R"(|mot de passe|senha|palavra-passe|wachtwoord|has(?:\x{0142}|l)o|(?:\x{015F}|s)ifre|parol(?:a|\x{0103})|parool)"
           R"(|heslo|geslo|lozinka|l(?:\x{00F6}|o)senord|adgangskode|passord|salasana|jelsz(?:\x{00F3}|o))"
           R"(|m(?:\x{1EAD}|a)t kh(?:\x{1EA9}|a)u|kata sandi|kata laluan|slapta(?:\x{017E}|z)odis)"
           R"(|\x{043F}\x{0430}\x{0440}\x{043E}\x{043B}\x{044C}|\x{043F}\x{0430}\x{0440}\x{043E}\x{043B}\x{0430})" // пароль, парола
           R"(|\x{043B}\x{043E}\x{0437}\x{0438}\x{043D}\x{043A}\x{0430})" // лозинка
           R"(|\x{03BA}\x{03C9}\x{03B4}\x{03B9}\x{03BA}\x{03CC}\x{03C2} \x{03C0}\x{03C1}\x{03CC}\x{03C3}\x{03B2}\x{03B1}\x{03C3}\x{03B7}\x{03C2})" // κωδικός πρόσβασης
           R"(|\x{03C3}\x{03C5}\x{03BD}\x{03B8}\x{03B7}\x{03BC}\x{03B1}\x{03C4}\x{03B9}\x{03BA}\x{03CC})" // συνθηματικό
           R"(|\x{0643}\x{0644}\x{0645}\x{0629} (?:\x{0627}\x{0644}\x{0645}\x{0631}\x{0648}\x{0631}|\x{0627}\x{0644}\x{0633}\x{0631}))" // كلمة المرور, كلمة السر
           R"(|\x{0631}\x{0645}\x{0632} \x{0639}\x{0628}\x{0648}\x{0631}|\x{06AF}\x{0630}\x{0631}\x{0648}\x{0627}\x{0698}\x{0647})" // رمز عبور, گذرواژه
           R"(|\x{05E1}\x{05D9}\x{05E1}\x{05DE}(?:\x{05D4}|\x{05D0}))"    // סיסמה, סיסמא
           R"(|\x{092A}\x{093E}\x{0938}\x{0935}\x{0930}\x{094D}\x{0921})" // पासवर्ड
           R"()|\x{30D1}\x{30B9}\x{30EF}\x{30FC}\x{30C9}|\x{5BC6}(?:\x{7801}|\x{78BC})|\x{53E3}\x{4EE4})" // パスワード, 密码, 密碼, 口令
           R"(|\x{BE44}\x{BC00}\x{BC88}\x{D638}|\x{C554}\x{D638})"                  // 비밀번호, 암호
           R"(|\x{0E23}\x{0E2B}\x{0E31}\x{0E2A}\x{0E1C}\x{0E48}\x{0E32}\x{0E19}))"; // รหัสผ่าน
}

// ASCII pieces of the words above; text that holds none of them and nothing beyond ASCII has no
// password label.
const std::vector<std::string_view> kPasswordHints{
    "passw",    "passphrase",    "passcode", "contrase",   "kennwort",    "mot de passe",
    "senha",    "palavra-passe", "wachtwo",  "haslo",      "sifre",       "parol",
    "heslo",    "geslo",         "lozinka",  "losenord",   "adgangs",     "passord",
    "salasana", "jelszo",        "mat khau", "kata sandi", "kata laluan", "slaptazodis"};

// A value after a password's label and colon: quoted, or the rest of the line, as passphrases
// have spaces. The value ends where a line usually goes on with something else: a comma or
// semicolon, a bracket, a dash or bar between spaces, a column gap, a new sentence, an
// assignment (`password: str = …`) or the next label.
#define KIVRO_PASSWORD_REST                                                                                   \
    R"((?:"[^"\n]+"|'[^'\n]+'|(?!(?:true|false|null|none|nil|undefined)\b)[^\s"'](?:[^\n]*?[^\s,;])?)"        \
    R"((?=[^\S\n]*(?:\n|\z)|[,;][^\S\n]|[^\S\n]+[(\[{#=|]|[^\S\n]+[-\x{2013}\x{2014}][^\S\n]|[^\S\n]{2,}|\t)" \
    R"(|[.!?][^\S\n]+\p{Lu}|[^\S\n]+[\p{L}_-]+[^\S\n]?[:\x{FF1A}])))"

// Lines under which a lone password label's value does not stand: action buttons and links of
// login forms.
bool isFormAction(const icu::UnicodeString& line) {
    static const std::array<std::string_view, 18> actions{
        "show", "hide",    "sign in", "log in", "login",       "next",   "continue", "submit", "cancel",
        "ok",   "connect", "save",    "edit",   "remember me", "reveal", "copy",     "change", "done"};
    const std::string lowered = text::asciiLowercased(text::toUtf8(line));
    return std::ranges::find(actions, lowered) != actions.end();
}

// Whether a line can hold a password's label: it has one of the hints' ASCII pieces or a character
// beyond ASCII. Most lines have neither, and the labels' pattern, long and of any letter case, is
// run only over those that do.
bool mayHoldPasswordLabel(const icu::UnicodeString& line) {
    std::string lowered;
    lowered.reserve(static_cast<std::size_t>(line.length()));
    for (int32_t i = 0; i < line.length(); ++i) {
        const UChar c = line[i];
        if (c >= 0x80)
            return true;
        lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return std::ranges::any_of(
        kPasswordHints, [&](std::string_view hint) { return lowered.find(hint) != std::string::npos; });
}

// Calls `visit` with the start and end of each line of the text.
template <typename Visit> void forEachLine(const icu::UnicodeString& text, Visit&& visit) {
    for (int32_t start = 0; start <= text.length();) {
        int32_t end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.length();
        visit(start, end);
        start = end + 1;
    }
}

// "Wi-Fi password: correct horse battery staple", "senha: …", "密码：…": the whole value after the
// label and its colon.
Cuts passwordAfterLabelCuts(const icu::UnicodeString& text) {
    static const Regex re("(?i)(" + passwordWords() + R"([^\S\n]*[:\x{FF1A}][^\S\n]*))" KIVRO_PASSWORD_REST);
    Cuts cuts;
    forEachLine(text, [&](int32_t start, int32_t end) {
        // A copy of its own: each match keeps the text it was found in, which for a part of a
        // longer text would be a copy per match.
        const icu::UnicodeString line(text, start, end - start);
        if ((line.indexOf(u':') < 0 && line.indexOf(static_cast<UChar>(0xFF1A)) < 0) ||
            !mayHoldPasswordLabel(line))
            return;
        for (const auto& match : re.allMatchesUtf16(line))
            cuts.push_back({start + match.range(1)->end(), start + match.range().end()});
    });
    return cuts;
}

const Regex& passwordLabelLine() {
    // Up to three words before the label ("Wi-Fi password", "Your new password:"), but none that
    // make the line a link or a button rather than a label.
    static const Regex re(
        R"((?i)^[^\S\n]*(?!.*\b(?:forgot|forgotten|reset|change|show|hide|recover|update|manage)\b))"
        R"((?:[\p{L}\p{M}\p{N}'\x{2019}.-]+[^\S\n]+){0,3})" +
        passwordWords() + R"([^\S\n]*[:\x{FF1A}]?[^\S\n]*$)");
    return re;
}

const Regex& passwordWordSearch() {
    static const Regex re("(?i)" + passwordWords());
    return re;
}

// The value on the line under a lone password label, as password managers, network dialogs and
// consoles show it: the next line, unless it reads as something else (it names a password
// itself, asks or introduces, is a sentence or a form's button).
Cuts passwordBelowLabelCuts(const icu::UnicodeString& text) {
    constexpr int32_t kLongestLabelLine = 80;
    Cuts cuts;
    if (text.indexOf(u'\n') < 0)
        return cuts;
    forEachLine(text, [&](int32_t start, int32_t end) {
        const icu::UnicodeString label = text.tempSubString(start, end - start);
        if (end >= text.length() || end - start > kLongestLabelLine || !mayHoldPasswordLabel(label) ||
            !passwordLabelLine().firstMatchUtf16(label))
            return;
        int32_t from = end + 1;
        int32_t to = text.indexOf(u'\n', from);
        if (to < 0)
            to = text.length();
        auto blank = [](UChar c) { return u_isUWhiteSpace(c); };
        while (from < to && blank(text[from]))
            ++from;
        while (to > from && blank(text[to - 1]))
            --to;
        const icu::UnicodeString line = text.tempSubString(from, to - from);
        if (line.isEmpty() || line.length() > 128 || isFormAction(line))
            return;
        const UChar last = line[line.length() - 1];
        if (last == u'?' || last == u':' || last == 0xFF1A || last == 0xFF1F)
            return;
        int32_t words = 1;
        for (int32_t i = 1; i < line.length(); ++i)
            words += blank(line[i]) && !blank(line[i - 1]);
        if (words > 8 || (words >= 3 && (last == u'.' || last == u'!')))
            return;
        if (passwordWordSearch().firstMatchUtf16(line))
            return;
        cuts.push_back({from, to});
    });
    return cuts;
}

// Secrets named in settings, environment files, headers and command lines: the name and separator
// stay, the value goes. Each pattern starts at its keyword rather than at the start of the name,
// so the engine can skip ahead to the keyword; the rest of the name stays as it is anyway.
void addNamedSecretMasks(std::vector<Mask>& m) {
    // "Wi-Fi password: correct horse battery staple", "senha: …", "密码：…": the whole value.
    m.push_back(hinted(finding(passwordAfterLabelCuts, "[redacted:password]"), kPasswordHints));
    m.back().nonAscii = true;
    m.push_back(hinted(finding(passwordBelowLabelCuts, "[redacted:password]"), kPasswordHints));
    m.back().nonAscii = true;
    // DB_PASSWORD=..., "password": "...".
    m.push_back(hinted(keeping(1, R"((?i)((?:password|passwd)[^\S\n]*[:=][^\S\n]*))" KIVRO_SECRET_VALUE,
                               "[redacted:password]"),
                       {"passw"}));
    m.push_back(hinted(
        keeping(1, R"re((?i)((?:password|passwd)"\s*:\s*")(?:[^"\\\n]|\\.)+(?="))re", "[redacted:password]"),
        {"passw"}));
    m.push_back(hinted(
        keeping(1, R"((?i)\b((?:passwort|kennwort|mot de passe|contrase\x{00F1}a|contrasena)\s*=\s*)\S+)",
                "[redacted:password]"),
        {"passwort", "kennwort", "mot de passe", "contrase"}));
    m.push_back(
        hinted(keeping(1, R"((?i)(authorization\s*:\s*basic\s+)[A-Za-z0-9+/=]{4,})", "[redacted:password]"),
               {"basic"}));
    // The database client's -p option takes the password glued to it.
    m.push_back(hinted(
        keeping(1, R"(\b(mysql(?:dump|admin)?\s(?:[^\n]{0,200}?\s)?-p)[^\s-]\S*)", "[redacted:password]"),
        {"mysql"}));
    // A password inside an address in running text, as redactURL masks it.
    m.push_back(hinted(keeping(1, R"((://[^\s:/@\[\]]+:)[^\s/]{1,256}?(?=@[A-Za-z0-9\[][^\s/@]*+(?!@)))",
                               "[redacted:password]"),
                       {"@"}));
    // A token sent as a bearer (a curl line, an HTTP log): opaque tokens have a digit, or are long.
    m.push_back(hinted(keeping(1,
                               R"((?i)(\bbearer[^\S\n]+)(?=[A-Za-z0-9._~+/-]*[0-9]|[A-Za-z0-9._~+/-]{24}))"
                               R"([A-Za-z0-9._~+/-]{16,}=*)",
                               "[redacted:token]"),
                       {"bearer"}));
    m.push_back(hinted(finding(cloudSecretKeyCuts, "[redacted:key]"), {"secret"}));
    // Keys, tokens and secrets by name. Unquoted values must read like generated text (a digit, or
    // twelve characters or more), so prose such as "secret: yes" stays.
    m.push_back(hinted(
        keeping(
            1,
            R"((?i)((?:secret|token|api_?key|access_?key)\s*[:=]\s*)(?=[^\s]*[0-9]|[^\s]{12}))" KIVRO_SECRET_VALUE,
            "[redacted:key]"),
        {"secret", "token", "apikey", "api_key", "accesskey", "access_key"}));
    m.push_back(
        hinted(keeping(1, R"re((?i)((?:secret|token|api_?key|access_?key)"\s*:\s*")(?:[^"\\\n]|\\.)+(?="))re",
                       "[redacted:key]"),
               {"secret", "token", "apikey", "api_key", "accesskey", "access_key"}));
    m.push_back(
        hinted(keeping(1, R"(((?:Shared)?AccountKey\s*=\s*|SharedAccessKey\s*=\s*)[A-Za-z0-9+/]{20,}={0,2})",
                       "[redacted:key]"),
               {"accountkey", "accesskey"}));
}

// The ISO 13616 check of an account number's characters (digits as themselves, letters A to Z as
// 10 to 35): 15 to 34 of them, and with the first four moved to the end, the number they make is 1
// modulo 97.
bool passesIBANCheck(std::span<const int> values) {
    if (values.size() < 15 || values.size() > 34)
        return false;
    int remainder = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const int value = values[(k + 4) % values.size()];
        if (value >= 10)
            remainder = (remainder * 10 + value / 10) % 97;
        remainder = (remainder * 10 + value % 10) % 97;
    }
    return remainder == 1;
}

// The Luhn check of a card number's digits: 13 to 19 of them, not all the same.
bool passesLuhn(std::span<const int> digits) {
    if (digits.size() < 13 || digits.size() > 19 ||
        std::all_of(digits.begin(), digits.end(), [&](int d) { return d == digits.front(); }))
        return false;
    int sum = 0;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        int d = digits[digits.size() - 1 - k];
        if (k % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

// A decimal digit's value, a letter A to Z's (of either case) as 10 to 35; -1 for any other
// character.
int characterValue(UChar32 c) {
    if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER)
        return u_charDigitValue(c);
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
}

// The length of the account numbers of the countries that have them, by the ISO 13616 registry.
std::optional<std::size_t> ibanLength(int first, int second) {
    static const std::map<std::string_view, std::size_t> lengths{
        {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22},
        {"BH", 22}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24}, {"DE", 22},
        {"DK", 18}, {"DO", 28}, {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18}, {"FO", 18}, {"FR", 27},
        {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27}, {"GT", 28}, {"HR", 21}, {"HU", 28},
        {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26}, {"IT", 27}, {"JO", 30}, {"KW", 30}, {"KZ", 20},
        {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MD", 24},
        {"ME", 22}, {"MK", 19}, {"MR", 27}, {"MT", 31}, {"MU", 30}, {"NL", 18}, {"NO", 15}, {"PK", 24},
        {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"SA", 24}, {"SC", 31},
        {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"ST", 25}, {"SV", 28}, {"TL", 23}, {"TN", 24},
        {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20},
    };
    const char code[2] = {static_cast<char>('A' + first - 10), static_cast<char>('A' + second - 10)};
    const auto it = lengths.find(std::string_view(code, 2));
    return it == lengths.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

// A bank account number as masks take it: a country's two letters and two check digits, of the
// length that country's numbers have (a run of characters that passes the check by chance at
// another length, as one that runs on into the next word and number may, is none), and the check.
bool isAccountNumber(std::span<const int> values) {
    if (values.size() < 4 || values[0] < 10 || values[1] < 10 || values[2] >= 10 || values[3] >= 10)
        return false;
    const auto length = ibanLength(values[0], values[1]);
    return (!length || *length == values.size()) && passesIBANCheck(values);
}

// Groups of four, the last one of one to four: how cards and account numbers are printed.
bool inFours(std::span<const std::size_t> groups) {
    for (std::size_t i = 0; i + 1 < groups.size(); ++i)
        if (groups[i] != 4)
            return false;
    return groups.size() > 1 && groups.back() >= 1 && groups.back() <= 4;
}

// Cards are printed in fours, or as 4-6-5 and 4-6-4 (the 15- and 14-digit kinds).
bool cardGroups(std::span<const std::size_t> groups) {
    return inFours(groups) ||
           (groups.size() == 3 && groups[0] == 4 && groups[1] == 6 && (groups[2] == 5 || groups[2] == 4));
}

// Numbers that a check must accept: the mask's pattern finds runs of characters in groups parted
// by separators, and the number is any part of a run that starts and ends with a group. A part
// whose groups are parted by anything but one plain space (or hyphen, for cards) must also be
// grouped as such numbers are printed, so that dotted dates, versions and addresses and columns of
// phone numbers are none.
struct CheckedNumber {
    std::size_t shortest;
    std::size_t longest;
    bool (*accept)(std::span<const int> values);
    bool (*grouped)(std::span<const std::size_t> groups);
    bool hyphens; // a single hyphen parts groups as plainly as a space
};

const CheckedNumber accountNumber{15, 34, isAccountNumber, inFours, false};
const CheckedNumber cardNumber{13, 19, passesLuhn, cardGroups, true};

Cuts webTokenCuts(const icu::UnicodeString& text);

// The masks in the order they are applied.
const std::vector<Mask>& masks() {
    static const std::vector<Mask> all = [] {
        std::vector<Mask> m;
        m.push_back(wrapped(hinted(finding(webTokenCuts, "[redacted:token]"), {"eyj"})));
        m.push_back(wrapped(tokens(rebuilt(keyPattern(), "[redacted:key]"))));
        m.back().thenCutKeys = true;
        m.push_back(wrapped(hinted(
            tokens(rebuilt(prefixedTokenPattern(), "[redacted:key]")),
            {"github_pat_", "glpat-",  "gldt-",   "glrt-",    "glptt-",          "glft-",          "glimt-",
             "gloas-",      "glsoat-", "glcbt-",  "glagent-", "glwt-",           "glffct-",        "npm_",
             "hf_",         "sg.",     "gocspx-", "rk_",      "hooks.slack.com", "/api/webhooks/", ":aa",
             "_v1_",        "shpat_",  "shpca_",  "shppa_",   "shpss_",          "whsec_"})));
        m.push_back(finding(recoveryPhraseCuts, "[redacted:key]"));
        addNamedSecretMasks(m);
        // A value already masked as a whole is not taken again with what is glued to it.
        m.push_back(keeping(
            2, R"((?i)\b(password|passwd|pwd|passcode)([^\S\n]*[:=][^\S\n]*|\s+is\s+)(?!\[redacted:)\S+)",
            "[redacted:password]"));
        m.push_back(
            keeping(1, R"((?i)(\b(?:cvv2?|cvc|security code)\b[^\d\n]{0,12})\d{3,4}\b)", "[redacted:cvv]"));
        m.push_back(keeping(1,
                            R"((?i)(\b(?:otp|code|verification code|passcode|pin)\b[^\d\n]{0,24})\d{4,8}\b)",
                            "[redacted:otp]"));
        // Checked numbers and social security numbers count also when glued to words on both
        // sides ("mykey4111 1111 1111 1111thanks"), never when glued to more digits.
        // Groups may be parted by the spaces that keep a number on one line (no-break, narrow,
        // thin and figure spaces), and card groups also by dots, two spaces or a line break.
        m.push_back(
            rebuilt(R"((?<![A-Z0-9])[A-Z]{2}\d{2}(?:[ \x{00A0}\x{2007}\x{2009}\x{202F}]?[A-Z0-9])*)"
                    R"(|(?<![A-Za-z0-9])[a-z]{2}\d{2}(?:[ \x{00A0}\x{2007}\x{2009}\x{202F}]?[a-z0-9])*)",
                    "[redacted:iban]", &accountNumber));
        m.push_back(rebuilt(
            R"((?<!\d)\d(?:(?:[-.]|[ \x{00A0}\x{2007}\x{2009}\x{202F}]{1,2}|[ \t]{0,4}\r?\n[ \t]{0,4})?\d)*)",
            "[redacted:card]", &cardNumber));
        m.push_back(rebuilt(R"((?<!\d)\d{3}-\d{2}-\d{4}(?!\d))", "[redacted:ssn]"));
        // Written with spaces, the number must also be one that can be issued (not area 000, 666
        // or 9xx, group 00 or serial 0000), and not part of a longer row of digit groups, as a
        // phone number with its country code is.
        m.push_back(rebuilt(
            R"((?<![\d+])(?<!\d[ .\-/])(?<!\+\d{1,3} )(?!000|666|9)\d{3}([ \x{00A0}])(?!00)\d{2}\1(?!0000)\d{4}(?![ .\-/]?\d))",
            "[redacted:ssn]"));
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

// How far back inside a token's match the search for a next token starts again.
constexpr int32_t kGluedReach = 256;

// Two tokens run together ("ghp_…ghp_…", "sk-…sk-…"): the first one's body runs on over the start
// of the second, whose body is then left without its prefix. So after each match the search
// starts again inside it (near its end for a long one), and matches that overlap or touch become
// one cut.
Cuts tokenCuts(const Regex& regex, const icu::UnicodeString& text) {
    Cuts cuts;
    regex.walkMatchesUtf16(text, [&](const text::RegexMatch& match) -> std::optional<int32_t> {
        const auto range = match.range();
        if (!cuts.empty() && range.location <= cuts.back().to)
            cuts.back().to = std::max(cuts.back().to, range.end());
        else
            cuts.push_back({range.location, range.end()});
        return cuts.back().to - kGluedReach;
    });
    return cuts;
}

// Whether a character counts for the patterns' word boundaries (ICU's \w).
bool isWordCharacter(UChar32 c) {
    const auto type = u_charType(c);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || type == U_NON_SPACING_MARK ||
           type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK || type == U_DECIMAL_DIGIT_NUMBER ||
           type == U_CONNECTOR_PUNCTUATION || c == 0x200C || c == 0x200D;
}

bool isWebTokenUnit(UChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Web tokens: three base64url parts joined by dots, of at least 11, 8 and 8 characters, the first
// starting with a JSON header ("eyJ"). A token glued to the word before it counts only when its
// second part is JSON too. The text is read once, run by run: a pattern tried at every "eyJ" of a
// long run would read the run to its end from each of them.
Cuts webTokenCuts(const icu::UnicodeString& text) {
    struct Run {
        int32_t from;
        int32_t to;
    };
    std::vector<Run> runs;
    const int32_t length = text.length();
    for (int32_t i = 0; i < length;) {
        int32_t end = i;
        while (end < length && isWebTokenUnit(text[end]))
            ++end;
        if (end > i)
            runs.push_back({i, end});
        i = std::max(end, i + 1);
    }
    auto startsWith = [&](int32_t at, int32_t end) {
        return end - at >= 3 && text[at] == u'e' && text[at + 1] == u'y' && text[at + 2] == u'J';
    };
    auto joinedByDot = [&](const Run& a, const Run& b) { return b.from == a.to + 1 && text[a.to] == u'.'; };
    Cuts cuts;
    for (std::size_t r = 0; r + 2 < runs.size(); ++r) {
        const Run& header = runs[r];
        const Run& payload = runs[r + 1];
        const Run& signature = runs[r + 2];
        if (!joinedByDot(header, payload) || !joinedByDot(payload, signature) ||
            payload.to - payload.from < 8 || signature.to - signature.from < 8)
            continue;
        const bool jsonPayload = startsWith(payload.from, payload.to);
        for (int32_t at = header.from; header.to - at >= 11; ++at) {
            if (!startsWith(at, header.to))
                continue;
            if (jsonPayload || at == 0 || !isWordCharacter(text.char32At(at - 1))) {
                cuts.push_back({at, signature.to});
                break;
            }
        }
    }
    return cuts;
}

// The parts of each run that the check accepts, leftmost first and of those the longest. A part
// starts and ends with a group and stands alone: a run that went on into the next word or number
// ("DE89 … 00 IBAN DE89 …") or began with a number of its own ("2 4111 …") still has the
// numbers in it found.
Cuts numberCuts(const CheckedNumber& number, const Regex& runs, const icu::UnicodeString& text) {
    Cuts cuts;
    std::vector<int> values;
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
    std::vector<std::size_t> groups;
    for (const auto& run : runs.allMatchesUtf16(text)) {
        values.clear();
        starts.clear();
        ends.clear();
        const auto range = run.range();
        for (int32_t i = range.location; i < range.end(); i = text.moveIndex32(i, 1)) {
            if (const int value = characterValue(text.char32At(i)); value >= 0) {
                values.push_back(value);
                starts.push_back(i);
                ends.push_back(text.moveIndex32(i, 1));
            }
        }
        const std::size_t n = values.size();
        auto startsGroup = [&](std::size_t j) { return j == 0 || starts[j] != ends[j - 1]; };
        // The run's end is a group's end unless a digit the pattern does not take follows it.
        auto endsGroup = [&](std::size_t k) {
            return k < n ? starts[k] != ends[k - 1]
                         : ends[k - 1] >= text.length() ||
                               u_charType(text.char32At(ends[k - 1])) != U_DECIMAL_DIGIT_NUMBER;
        };
        auto plainSeparator = [&](std::size_t k) {
            const UChar c = text[ends[k - 1]];
            return starts[k] == ends[k - 1] + 1 && (c == u' ' || (number.hyphens && c == u'-'));
        };
        // Whether the part from j to k is a number as it would be printed.
        auto printable = [&](std::size_t j, std::size_t k) {
            groups.assign(1, 1);
            bool plain = true;
            for (std::size_t i = j + 1; i < k; ++i) {
                if (startsGroup(i)) {
                    plain = plain && plainSeparator(i);
                    groups.push_back(1);
                } else {
                    ++groups.back();
                }
            }
            return plain || number.grouped(groups);
        };
        for (std::size_t j = 0; j + number.shortest <= n;) {
            std::size_t found = 0;
            if (startsGroup(j))
                for (std::size_t k = std::min(n, j + number.longest); k >= j + number.shortest && !found; --k)
                    if (endsGroup(k) && number.accept(std::span<const int>(values).subspan(j, k - j)) &&
                        printable(j, k))
                        found = k;
            if (found) {
                cuts.push_back({starts[j], ends[found - 1]});
                j = found;
            } else {
                ++j;
            }
        }
    }
    return cuts;
}

Cuts cutsOf(const Mask& mask, const icu::UnicodeString& text) {
    if (mask.find)
        return mask.find(text);
    if (!mask.regex)
        return {};
    if (mask.tokens)
        return tokenCuts(*mask.regex, text);
    if (mask.number)
        return numberCuts(*mask.number, *mask.regex, text);
    Cuts cuts;
    for (const auto& match : mask.regex->allMatchesUtf16(text)) {
        const auto range = match.range();
        const auto kept = mask.kept > 0 ? match.range(static_cast<std::size_t>(mask.kept)) : std::nullopt;
        cuts.push_back({kept ? kept->end() : range.location, range.end()});
    }
    return cuts;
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
Cuts unterminatedKeyCuts(const icu::UnicodeString& text) {
    Cuts cuts;
    if (text.indexOf(u"-----BEGIN ", 11, 0) < 0)
        return cuts;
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
        cuts.push_back({range.location, end});
        cursor = end;
    }
    return cuts;
}

const Regex& privateKeyEnd() {
    static const Regex re(R"(-----END [A-Z ]*PRIVATE KEY(?: BLOCK)?-----)");
    return re;
}

// A private key whose begin marker scrolled out of the text: the key lines right above an end
// marker (blank lines between them passed over) are masked with it. Complete blocks and keys cut
// at their end are already masked, so every end marker left has lost its start.
Cuts headlessKeyCuts(const icu::UnicodeString& text) {
    Cuts cuts;
    if (text.indexOf(u"-----END ", 9, 0) < 0)
        return cuts;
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
        cuts.push_back({start, range.end()});
        cursor = range.end();
    }
    return cuts;
}

// The text as the masks read it. Without invisible characters that is the text itself. With them
// there are two readings, and what either finds is masked: `joined` leaves them out, so one inside
// a secret or right after it neither breaks it nor hides where it ends; `spaced` reads each of
// their units as a space, so one between two secrets still parts them. `origin` gives each unit
// of `joined` its position in the text (and its end the text's end); `spaced` keeps positions.
struct Views {
    bool plain = true;
    icu::UnicodeString joined;
    std::vector<int32_t> origin;
    icu::UnicodeString spaced;

    explicit Views(const icu::UnicodeString& text) {
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            const UChar32 c = text.char32At(i);
            const int32_t next = text.moveIndex32(i, 1);
            if (text::isInvisible(c)) {
                if (plain) {
                    plain = false;
                    joined = text.tempSubString(0, i);
                    for (int32_t k = 0; k < i; ++k)
                        origin.push_back(k);
                    spaced = text;
                }
                for (int32_t k = i; k < next; ++k)
                    spaced.setCharAt(k, u' ');
            } else if (!plain) {
                for (int32_t k = i; k < next; ++k) {
                    joined.append(text.charAt(k));
                    origin.push_back(k);
                }
            }
        }
        origin.push_back(text.length());
    }

    // A cut in `joined` as a cut in the text: the invisible characters inside it go with it.
    Cut inText(Cut cut) const {
        const int32_t from = origin[static_cast<std::size_t>(cut.from)];
        return {from, cut.to > cut.from ? origin[static_cast<std::size_t>(cut.to - 1)] + 1 : from};
    }
};

// The text with every cut replaced by `label`; cuts that overlap are joined first.
icu::UnicodeString withCuts(const icu::UnicodeString& text, Cuts cuts, const icu::UnicodeString& label) {
    std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.from < b.from; });
    icu::UnicodeString out;
    int32_t cursor = 0;
    for (std::size_t i = 0; i < cuts.size();) {
        Cut cut = cuts[i];
        for (++i; i < cuts.size() && cuts[i].from < cut.to; ++i)
            cut.to = std::max(cut.to, cuts[i].to);
        out.append(text, cursor, cut.from - cursor);
        out.append(label);
        cursor = cut.to;
    }
    out.append(text, cursor, text.length() - cursor);
    return out;
}

// Runs one mask over both readings of the text (`plain`: it had no invisible characters, so the
// text is the one reading): `find` gives the cuts in the text it is handed. A mask before may have
// taken out the last invisible character, and the text is then its one reading too.
template <typename Find>
void applyMask(icu::UnicodeString& text, bool plain, const icu::UnicodeString& label, Find&& find) {
    Cuts cuts;
    std::optional<Views> views;
    if (!plain)
        views.emplace(text);
    if (!views || views->plain) {
        cuts = find(text);
    } else {
        cuts = find(views->spaced);
        for (const Cut& cut : find(views->joined))
            cuts.push_back(views->inText(cut));
    }
    if (!cuts.empty())
        text = withCuts(text, std::move(cuts), label);
}

// A character tokens are made of, on either side of a line break that wraps one.
bool isTokenUnit(UChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '+' || c == '/' || c == '=';
}

// Letters only, capitalised at most: a word, not a piece of a generated token.
bool readsAsWord(const icu::UnicodeString& piece) {
    if (piece.isEmpty())
        return false;
    for (int32_t i = 0; i < piece.length(); ++i) {
        const UChar c = piece[i];
        if (!((c >= 'a' && c <= 'z') || (i == 0 && c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

// The cuts that `find` gives in the text read with the line breaks inside long runs of token
// characters taken out (a token hard-wrapped by a terminal or a narrow editor), in the text's
// positions; only those that join lines, since the rest were found in the text itself. A break
// counts when the runs on both sides of it make 20 characters or more, as tokens do but two
// words on lines of their own rarely do, and the line before it is full.
template <typename Find> Cuts cutsAcrossBreaks(const icu::UnicodeString& text, Find&& find) {
    constexpr int32_t kWrappedRun = 20;
    icu::UnicodeString joined;
    std::vector<int32_t> origin;
    std::vector<int32_t> joins; // positions in `joined` where a break was taken out
    int32_t copied = 0;
    auto runLength = [&](int32_t at, int step) {
        int32_t n = 0;
        for (int32_t i = at; i >= 0 && i < text.length() && isTokenUnit(text[i]); i += step)
            ++n;
        return n;
    };
    // A wrapped line is full: no shorter than the line after it.
    auto lineLength = [&](int32_t at, int step) {
        int32_t n = 0;
        for (int32_t i = at; i >= 0 && i < text.length() && text[i] != u'\n'; i += step)
            ++n;
        return n;
    };
    for (int32_t i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1)) {
        const int32_t before = i > 0 && text[i - 1] == u'\r' ? i - 2 : i - 1;
        if (before < copied || i + 1 >= text.length() || !isTokenUnit(text[i + 1]) || before < 0 ||
            !isTokenUnit(text[before]) || runLength(before, -1) + runLength(i + 1, 1) < kWrappedRun ||
            lineLength(before, -1) < lineLength(i + 1, 1))
            continue;
        for (int32_t k = copied; k <= before; ++k)
            origin.push_back(k);
        joined.append(text, copied, before + 1 - copied);
        joins.push_back(joined.length());
        copied = i + 1;
    }
    if (joins.empty())
        return {};
    for (int32_t k = copied; k < text.length(); ++k)
        origin.push_back(k);
    joined.append(text, copied, text.length() - copied);
    origin.push_back(text.length());
    Cuts cuts;
    for (Cut cut : find(joined)) {
        const auto first = std::ranges::upper_bound(joins, cut.from);
        // A token already whole before its last line does not take in that line's first word
        // when that reads as a word rather than a piece of a token. It is looked for in the text
        // from a little before it, which is all its pattern looks back at.
        if (const auto last = std::ranges::lower_bound(joins, cut.to);
            last != first && readsAsWord(joined.tempSubString(*std::prev(last), cut.to - *std::prev(last)))) {
            const int32_t join = *std::prev(last);
            const int32_t base = std::max(0, cut.from - 64);
            const Cuts shorter = find(icu::UnicodeString(joined, base, join - base));
            if (std::ranges::any_of(
                    shorter, [&](const Cut& c) { return c.from + base == cut.from && c.to + base == join; }))
                cut.to = join;
        }
        if (first == joins.end() || *first >= cut.to)
            continue;
        cuts.push_back(
            {origin[static_cast<std::size_t>(cut.from)], origin[static_cast<std::size_t>(cut.to - 1)] + 1});
    }
    return cuts;
}

// Whether the text can hold a match of the mask. `lowered` is the original text (both readings of
// it) with ASCII letters in lower case; `beyondAscii` whether it has other characters.
bool mayMatch(const Mask& mask, std::string_view lowered, bool beyondAscii) {
    if (mask.hints.empty() || (mask.nonAscii && beyondAscii))
        return true;
    for (auto hint : mask.hints)
        if (lowered.find(hint) != std::string_view::npos)
            return true;
    return false;
}

icu::UnicodeString redactUtf16(icu::UnicodeString text, std::string_view original) {
    if (text.isEmpty())
        return text;
    // Masks only ever take text out or put a label in, so a text without invisible characters
    // never gets any, and no mask makes a hint appear.
    const Views views(text);
    const bool plain = views.plain;
    const std::string lowered = text::asciiLowercased(
        plain ? std::string(original) : text::toUtf8(views.joined) + "\n" + text::toUtf8(views.spaced));
    const bool beyondAscii =
        std::ranges::any_of(lowered, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const bool lines = lowered.find('\n') != std::string::npos;
    for (const auto& mask : masks()) {
        if (!mayMatch(mask, lowered, beyondAscii))
            continue;
        applyMask(text, plain, mask.label,
                  [&](const icu::UnicodeString& view) { return cutsOf(mask, view); });
        if (mask.wrapped && lines)
            applyMask(text, plain, mask.label, [&](const icu::UnicodeString& view) {
                return cutsAcrossBreaks(
                    view, [&](const icu::UnicodeString& joined) { return cutsOf(mask, joined); });
            });
        if (mask.thenCutKeys) {
            applyMask(text, plain, keyMask(), unterminatedKeyCuts);
            applyMask(text, plain, keyMask(), headlessKeyCuts);
        }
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

// Whether masking found a secret: its output differs from the text beyond the repair of bytes that
// are not UTF-8.
bool foundSecret(std::string_view text, const std::string& masked) {
    return masked != text::toUtf8(text::toUnicode(text));
}

// A part of an address with its secrets masked, also one that percent-encoding hides from the
// masks (an encoded space between a card's digit groups, an encoded invisible character inside a
// token): when the decoded part holds a secret, the part is kept decoded and masked.
std::string maskedPart(std::string_view raw, bool plusIsSpace) {
    const std::string decoded = percentDecoded(raw, plusIsSpace);
    if (std::string masked = Redactor::redact(decoded); foundSecret(decoded, masked))
        return masked;
    if (decoded != raw)
        if (std::string masked = Redactor::redact(raw); foundSecret(raw, masked))
            return masked;
    return std::string(raw);
}

enum class SecretName { none, password, token };

// Parameter names that carry credentials in OAuth, signed-URL and login flows.
SecretName secretName(std::string_view rawName) {
    std::string name = kivro::text::asciiLowercased(text::withoutInvisibles(percentDecoded(rawName, true)));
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
    std::string v = text::withoutInvisibles(percentDecoded(rawValue, false));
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
            out += maskedPart(value, true);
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
        // The user part may be a token itself, as in "https://<token>@host/repo".
        const auto colon = parts->userinfo->find(':');
        const std::string user = parts->userinfo->substr(0, colon);
        std::string masked = looksLikeToken(user) ? "[redacted:token]" : maskedPart(user, false);
        if (colon != std::string::npos)
            masked += colon + 1 < parts->userinfo->size() ? ":[redacted:password]" : ":";
        parts->userinfo = masked;
    }
    parts->path = maskedPart(parts->path, false);
    if (parts->query)
        parts->query = maskParameters(*parts->query);
    if (parts->fragment) {
        if (parts->fragment->find('=') != std::string::npos)
            parts->fragment = maskParameters(*parts->fragment);
        else if (looksLikeToken(*parts->fragment))
            parts->fragment = "[redacted:token]";
        else
            parts->fragment = maskedPart(*parts->fragment, false);
    }
    return parts->toString();
}

bool Redactor::isValidIBAN(std::string_view text) {
    std::string compact;
    for (char c : text)
        if (c != ' ')
            compact.push_back(c);
    const icu::UnicodeString s = text::toUnicode(text::uppercased(compact));
    std::vector<int> values;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        const int value = characterValue(s.char32At(i));
        if (value < 0)
            return false;
        values.push_back(value);
    }
    return passesIBANCheck(values);
}

bool Redactor::luhn(std::string_view text) {
    const icu::UnicodeString s = text::toUnicode(text);
    std::vector<int> digits;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        if (const UChar32 c = s.char32At(i); u_charType(c) == U_DECIMAL_DIGIT_NUMBER)
            digits.push_back(u_charDigitValue(c));
    return passesLuhn(digits);
}

} // namespace kivro
