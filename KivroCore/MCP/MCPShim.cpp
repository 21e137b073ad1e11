#include "KivroCore/MCP/MCPShim.h"

#ifndef KIVRO_DOWNLOAD_URL
#define KIVRO_DOWNLOAD_URL "https://nelu.com/kivro"
#endif

namespace kivro::MCPShim {

namespace {
std::string singleQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
} // namespace

std::string script(const std::filesystem::path& appPath) {
    std::filesystem::path program =
        std::filesystem::absolute(appPath).lexically_normal().parent_path() / "kivro-mcp";
    std::string out;
    out += "#!/bin/sh\n";
    out += "# Installed by Kivro. Starts Kivro's MCP server (memory for AI apps)\n";
    out += "# from the installed Kivro, so AI app settings survive updates.\n";
    out += "MCP=" + singleQuoted(program.string()) + "\n";
    out += "if [ ! -x \"$MCP\" ]; then\n";
    out += "  echo \"kivro-mcp: Kivro isn't installed. Get it at " KIVRO_DOWNLOAD_URL "\" >&2\n";
    out += "  exit 1\n";
    out += "fi\n";
    out += "exec \"$MCP\" \"$@\"\n";
    return out;
}

} // namespace kivro::MCPShim
