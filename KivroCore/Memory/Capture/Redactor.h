#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Masks secrets (tokens, API keys, private keys, wallet recovery phrases, passwords, card security
// codes, one-time codes, bank account, card, social security and identity numbers) in captured
// text before it is stored, also as people write them: numbers grouped by other spaces or a line
// break, a password on the line under its label or after it in another language, a token
// hard-wrapped over lines.
// Each mask is a fixed label such as "[redacted:card]". Stateless; the patterns are compiled once
// per process; safe on any thread.
class Redactor final {
public:
    // The text with every secret masked. Works on text of any length, including a window title;
    // a private key whose end marker is missing (cut off) is masked from its begin marker through
    // the key lines that follow. Throws text::RegexError when a mask cannot finish (text built to
    // make the patterns backtrack without end): such text must not be stored at all, since part
    // of it went unchecked.
    static std::string redact(std::string_view text);

    // Masks the lines as one text, so that a secret spanning lines (a private key) is masked
    // whole before the lines are grouped into blocks; a masked multi-line secret becomes part of
    // a single line.
    static std::vector<std::string> redactLines(const std::vector<std::string>& lines);

    // A page address with its secrets masked: a password in the user part, the values of query
    // and fragment parameters whose name says they hold a secret ("token", "code", "key", ...) or
    // that look like a token, and any secret `redact` finds in the path or a value. The scheme,
    // host and parameter names stay, so the domain can still be read. Text that is not a URL is
    // masked like any text.
    static std::string redactURL(std::string_view url);

    // The ISO 13616 check of a bank account number (spaces ignored).
    static bool isValidIBAN(std::string_view text);
    // The Luhn check of a card number: 13 to 19 digits, not all the same; other characters ignored.
    static bool luhn(std::string_view text);
};

} // namespace kivro
