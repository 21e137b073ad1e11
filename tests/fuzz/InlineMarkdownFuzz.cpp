// Feeds arbitrary AI answers to the inline Markdown renderer: no tag but the few it makes may come
// out, and every link it makes is http or https.
#include "FuzzCheck.h"

#include "KivroCore/Text/InlineMarkdown.h"

#include <cctype>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    const std::string html = text::inlineMarkdownToHtml(fuzz::text(data, size));
    static const char* const allowed[] = {"<b>",     "</b>", "<i>",  "</i>",      "<code>",
                                          "</code>", "<br>", "</a>", "<a href=\""};
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        bool known = false;
        for (const char* tag : allowed)
            known = known || html.compare(at, std::char_traits<char>::length(tag), tag) == 0;
        FUZZ_CHECK(known);
        if (html.compare(at, 9, "<a href=\"") == 0) {
            std::string scheme;
            for (std::size_t k = at + 9; k < html.size() && html[k] != ':' && scheme.size() < 8; ++k)
                scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(html[k])));
            FUZZ_CHECK(scheme == "http" || scheme == "https");
        }
    }
    return 0;
}
