#include "Kivro/Agents/MCPLink.h"

#include "Kivro/Agents/InstalledApps.h"
#include "Kivro/Platform/ProductPaths.h"
#include "KivroCore/Agents/AgentHookConfigMCP.h"
#include "KivroCore/Agents/ForeignFile.h"
#include "KivroCore/MCP/MCPShim.h"
#include "KivroCore/Support/ChildProcess.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"
#include "KivroCore/Support/SearchPath.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace kivro::MCPLink {

namespace fs = std::filesystem;

namespace {

constexpr auto toolTimeout = std::chrono::seconds(30);
constexpr auto shellTimeout = std::chrono::seconds(6);
constexpr std::string_view pathMarker = "__KIVRO_PATH__";

std::mutex pathLock;
std::optional<std::string> cachedPATH;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path appPath() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

// Invalid UTF-8 becomes U+FFFD, so tool output is always text.
std::string repaired(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// A settings file read without trusting it: a FIFO or a huge file is refused, not read.
struct Unreadable {
    std::string why;
};
using Settings = std::variant<std::monostate, std::string, Unreadable>; // missing, bytes, refused

Settings readSettings(const fs::path& url) {
    int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::monostate{};
        return Unreadable{"Couldn't read " + url.string() + ": " + std::strerror(errno)};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Unreadable{url.string() + " isn't a regular file"};
    }
    if (static_cast<std::size_t>(st.st_size) > maxSettingsSize) {
        ::close(fd);
        return Unreadable{url.string() + " is too large to be a settings file"};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return Unreadable{"Couldn't read " + url.string() + ": " + std::strerror(err)};
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxSettingsSize) {
            ::close(fd);
            return Unreadable{url.string() + " is too large to be a settings file"};
        }
    }
    ::close(fd);
    return bytes;
}

std::optional<std::string> bytesOf(const Settings& settings) {
    if (const auto* bytes = std::get_if<std::string>(&settings))
        return *bytes;
    return std::nullopt;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string fallbackPATH() {
    std::string base = std::getenv("PATH") ? variable("PATH") : "/usr/bin:/bin:/usr/sbin:/sbin";
    return base + ":/usr/local/bin:/home/linuxbrew/.linuxbrew/bin:" + paths::home().string() + "/.local/bin";
}

std::string loginShell() {
    std::string shell = variable("SHELL");
    if (!shell.empty())
        return shell;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && *entry->pw_shell)
        return entry->pw_shell;
    return "/bin/sh";
}

} // namespace

fs::path supportDirectory() {
    return Platform::productPaths().productFolder();
}

fs::path shimURL() {
    return supportDirectory() / "bin" / "kivro-mcp";
}

fs::path requestLogURL() {
    return supportDirectory() / "mcp-requests.jsonl";
}

void installShim() {
    const std::string script = MCPShim::script(appPath());
    const fs::path shim = shimURL();
    files::createDirectories(shim.parent_path(), 0700);
    if (files::readFile(shim) != script)
        files::atomicWrite(shim, script, 0755);
    if (::chmod(shim.c_str(), 0755) != 0)
        throw files::FileError("cannot make " + shim.string() + " executable: " + std::strerror(errno),
                               errno);
}

std::vector<MCPClient> installedClients() {
    std::vector<MCPClient> out;
    for (const MCPClient& client : MCPClient::all())
        if (InstalledApps::isInstalled(client))
            out.push_back(client);
    return out;
}

fs::path configURL(const MCPClient& client) {
    return ForeignFile::resolved(InstalledApps::configPath(client));
}

namespace {

const std::string usersOwnServer =
    "It already has another server named \"kivro\": rename it to connect Kivro";

// Whether the settings hold nothing but the entry we created: backing them up would keep a copy of
// our own edit instead of the user's original.
bool holdsOnlyOurs(const MCPClient& client, const std::optional<std::string>& bytes) {
    return client.format.kind == MCPClient::Format::Kind::json
               ? AgentHookConfig::holdsOnlyOurMCP(bytes, client.format.key)
               : AgentHookConfig::holdsOnlyOurCodexMCP(bytes);
}

// The command of the client's server of our name, whoever wrote it.
std::optional<std::string> registeredCommand(const MCPClient& client) {
    std::optional<std::string> bytes = bytesOf(readSettings(configURL(client)));
    if (client.format.kind == MCPClient::Format::Kind::codexTOML)
        return AgentHookConfig::codexMCPCommand(bytes.value_or(""));
    return AgentHookConfig::mcpCommand(bytes, client.format.key);
}

} // namespace

std::optional<std::string> currentCommand(const MCPClient& client) {
    std::optional<std::string> command = registeredCommand(client);
    if (command && !AgentHookConfig::isOurCommand(*command))
        return std::nullopt;
    return command;
}

Status connect(const MCPClient& client) {
    try {
        installShim();
    } catch (const std::exception&) {
        return Status::failed("Couldn't install the kivro-mcp command");
    }
    const std::string shim = shimURL().string();
    std::optional<std::string> current = registeredCommand(client);
    if (current == shim)
        return Status::connected();
    // Neither the app's own tool nor our edit may replace it.
    if (current && !AgentHookConfig::isOurCommand(*current))
        return Status::manual(usersOwnServer);
    std::optional<std::string> tool = cliPath(client);
    std::optional<std::vector<std::string>> args = client.addArguments(shim);
    if (tool && args) {
        // An app whose tool only adds has our entry removed by our own edit, which must know what
        // the file was before the tool changed it, as after an edit of ours.
        if (!client.remove) {
            const fs::path url = configURL(client);
            const std::optional<std::string> old = bytesOf(readSettings(url));
            try {
                if (old && !holdsOnlyOurs(client, old))
                    ForeignFile::backUp(url, *old);
            } catch (const std::exception& e) {
                return Status::failed(e.what());
            }
        }
        if (current && client.remove)
            run(*tool, *client.remove, std::nullopt, toolTimeout);
        if (run(*tool, *args, std::nullopt, toolTimeout).ok && currentCommand(client) == shim)
            return Status::connected();
    }
    return editFile(client, true);
}

Status disconnect(const MCPClient& client) {
    if (!currentCommand(client))
        return Status::notConnected();
    if (std::optional<std::string> tool = cliPath(client); tool && client.remove) {
        if (run(*tool, *client.remove, std::nullopt, toolTimeout).ok && !currentCommand(client))
            return Status::notConnected();
    }
    return editFile(client, false);
}

Status editFile(const MCPClient& client, bool install) {
    using AgentHookConfig::MCPConfigError;
    const fs::path url = configURL(client);
    Settings settings = readSettings(url);
    if (const auto* refused = std::get_if<Unreadable>(&settings))
        return Status::failed(refused->why);
    const std::optional<std::string> old = bytesOf(settings);
    const std::string shim = shimURL().string();
    const bool json = client.format.kind == MCPClient::Format::Kind::json;
    try {
        const std::optional<std::string> original = ForeignFile::read(ForeignFile::backupPath(url));
        std::optional<std::string> updated;
        if (json && install)
            updated = AgentHookConfig::installMCP(old, client.format.key,
                                                  AgentHookConfig::mcpEntry(client.format.style, shim));
        else if (json)
            updated = AgentHookConfig::uninstallMCP(old, client.format.key, original);
        else if (install)
            updated = AgentHookConfig::installCodexMCP(old.value_or(""), shim);
        else if (old)
            updated = AgentHookConfig::uninstallCodexMCP(*old, original);

        if (old != updated) {
            if (!updated) {
                // The file held nothing but the entry we created: removing it gives the user's
                // state back.
                ForeignFile::remove(url);
            } else {
                ForeignFile::write(url, *updated, holdsOnlyOurs(client, old) ? std::nullopt : old);
            }
        }
    } catch (const MCPConfigError& e) {
        switch (e.kind()) {
        case MCPConfigError::Kind::invalidJSON:
            return Status::manual("Its settings file isn't valid JSON: edit it by hand");
        case MCPConfigError::Kind::tooDeepJSON:
            return Status::manual("Its settings file nests more than " +
                                  std::to_string(OrderedJSON::maxDepth) +
                                  " levels deep, more than Kivro reads: edit it by hand");
        case MCPConfigError::Kind::notJSONObject:
            return Status::manual("Its settings file is JSON but not an object: edit it by hand");
        case MCPConfigError::Kind::serversNotObject:
            return Status::manual("Its \"" + client.format.key +
                                  "\" setting isn't an object: edit it by hand");
        case MCPConfigError::Kind::foreignServer:
            return Status::manual(usersOwnServer);
        case MCPConfigError::Kind::foreignTOMLEntry:
            return Status::manual("Its settings list servers in a way Kivro can't edit: add Kivro by hand");
        case MCPConfigError::Kind::invalidTOML:
            return Status::failed(e.what());
        }
        return Status::failed(e.what());
    } catch (const std::exception& e) {
        return Status::failed(e.what());
    }
    return install ? Status::connected() : Status::notConnected();
}

std::optional<std::string> cliPath(const MCPClient& client) {
    if (!client.cli)
        return std::nullopt;
    if (std::optional<std::string> found = searchPath::find(*client.cli, loginPATH()))
        return found;
    for (const std::string& candidate : client.cliPaths)
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

std::string loginPATH() {
    std::lock_guard lock(pathLock);
    if (cachedPATH)
        return *cachedPATH;
    const std::string fallback = fallbackPATH();
    RunResult result =
        run(loginShell(), {"-ilc", "printf '\\n__KIVRO_PATH__%s\\n' \"$PATH\""}, fallback, shellTimeout);
    std::string value;
    std::size_t start = 0;
    const std::string& out = result.output;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string_view line(out.data() + start, end - start);
        if (line.starts_with(pathMarker))
            value = std::string(line.substr(pathMarker.size()));
        start = end + 1;
    }
    // A stray carriage return would make the last folder unusable.
    while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
        value.pop_back();
    cachedPATH = value.empty() ? fallback : value + ":" + fallback;
    return *cachedPATH;
}

void resetLoginPATH() {
    std::lock_guard lock(pathLock);
    cachedPATH.reset();
}

RunResult run(const std::string& path, const std::vector<std::string>& arguments,
              const std::optional<std::string>& pathValue, std::chrono::milliseconds timeout) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ChildProcess::Result result = ChildProcess::run(argv, timeout,
                                                          {.searchPath = pathValue ? *pathValue : loginPATH(),
                                                           .keepOutput = true,
                                                           .keptBytes = maxOutput,
                                                           .grace = std::chrono::seconds(1)});
    return {result.succeeded(),
            repaired(result.end == ChildProcess::End::notStarted ? std::string() : result.output)};
}

} // namespace kivro::MCPLink
