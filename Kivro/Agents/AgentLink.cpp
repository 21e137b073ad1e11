#include "Kivro/Agents/AgentLink.h"

#include "Kivro/Base/DetachedRun.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/ProductPaths.h"
#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Agents/ForeignFile.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"
#include "KivroCore/Support/SearchPath.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace kivro::AgentLink {

namespace {

Q_LOGGING_CATEGORY(lcAgentLink, "com.nelu.kivro.agents")
constexpr int kApprovalTimeout = 45;
constexpr const char* kPerl = "/usr/bin/perl";

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Whether a program of that name lies in one of PATH's folders: an agent installed and never run
// yet has no folder of its own.
bool onPath(std::string_view program) {
    const char* value = std::getenv("PATH");
    return searchPath::find(program, value ? value : "").has_value();
}

// Writes the new bytes where the file really lies, backing up what was there the first time.
void write(const std::string& bytes, const fs::path& target, const std::optional<std::string>& previous) {
    const fs::path real = ForeignFile::resolved(target);
    if (real.has_parent_path())
        files::createDirectories(real.parent_path(), 0700);
    ForeignFile::write(real, bytes, previous, 0600);
}

// The file as it was before Kivro first edited it: the backup kept beside it.
std::optional<std::string> original(const fs::path& target) {
    return ForeignFile::read(ForeignFile::backupPath(ForeignFile::resolved(target)));
}

std::optional<std::string_view> view(const std::optional<std::string>& bytes) {
    if (!bytes)
        return std::nullopt;
    return std::string_view(*bytes);
}

void removeLegacyCodexNotify() {
    const auto text = readBytes(codexConfigPath());
    if (!text || !AgentHookConfig::hasLegacyCodexNotify(*text))
        return;
    write(AgentHookConfig::removeLegacyCodexNotify(*text), codexConfigPath(), text);
}

// Re-applies the approvals switch to the agents that share it.
void reapplyApprovals(const Settings& settings) {
    try {
        if (codexConnected())
            connectCodex(settings);
    } catch (const std::exception& e) {
        qCWarning(lcAgentLink).noquote() << "approvals not applied to Codex:" << e.what();
    }
    try {
        if (openCodeConnected())
            connectOpenCode(settings);
    } catch (const std::exception& e) {
        qCWarning(lcAgentLink).noquote() << "approvals not applied to OpenCode:" << e.what();
    }
}

void sendHook(const char* source, const std::string& json) {
    runDetached(QCoreApplication::instance(), QString::fromLatin1(kPerl),
                {QString::fromStdString(helperPath().string()), QString::fromLatin1(source)},
                QByteArray::fromStdString(json));
}
} // namespace

fs::path helperPath() {
    return Platform::productPaths().productFolder() / "bin" / "kivro-agent";
}

fs::path claudeSettingsPath() {
    return paths::home() / ".claude" / "settings.json";
}
fs::path codexHooksPath() {
    return paths::home() / ".codex" / "hooks.json";
}
fs::path codexConfigPath() {
    return paths::home() / ".codex" / "config.toml";
}
fs::path grokHooksPath() {
    return paths::home() / ".grok" / "hooks" / "kivro.json";
}
fs::path openCodePluginPath() {
    return paths::home() / ".config" / "opencode" / "plugin" / "kivro.js";
}

bool claudeInstalled() {
    return isFolder(paths::home() / ".claude") || onPath("claude");
}
bool codexInstalled() {
    return isFolder(paths::home() / ".codex") || onPath("codex");
}
bool grokInstalled() {
    return isFolder(paths::home() / ".grok") || onPath("grok");
}
bool openCodeInstalled() {
    return isFolder(paths::home() / ".config" / "opencode") || onPath("opencode");
}

bool approvals(const Settings& settings) {
    return settings.value(Keys::agentApprovals);
}

std::optional<std::string> readBytes(const fs::path& path) {
    return ForeignFile::read(ForeignFile::resolved(path));
}

namespace {

std::string shippedHelper() {
    const fs::path resource = Platform::productPaths().resourcesFolder() / "kivro-agent";
    auto script = files::readFile(resource);
    if (!script)
        throw files::FileError("The hook script " + resource.string() + " is missing.", ENOENT);
    return std::move(*script);
}

void writeHelper(const std::string& script) {
    const fs::path target = helperPath();
    files::createDirectories(target.parent_path(), 0700);
    // Written beside the old one and renamed over it: an agent never runs half a script, and a
    // missing one would be a blocking error to it.
    files::atomicWrite(target, script, 0755);
}

} // namespace

void installHelper() {
    writeHelper(shippedHelper());
}

bool repairHelper() {
    const fs::path target = helperPath();
    const std::optional<std::string> installed = files::readFile(target);
    if (!installed && !anyLinked())
        return false;
    const std::string script = shippedHelper();
    const bool executable = (files::permissions(target).value_or(0) & 0111) == 0111;
    if (installed == script && executable)
        return false;
    writeHelper(script);
    return true;
}

void connectClaude(Settings& settings, bool on) {
    installHelper();
    const auto previous = readBytes(claudeSettingsPath());
    const std::string next = AgentHookConfig::installClaude(
        view(previous), helperPath().string(), on, kApprovalTimeout, view(original(claudeSettingsPath())));
    write(next, claudeSettingsPath(), previous);
    settings.set(Keys::agentApprovals, on);
    reapplyApprovals(settings);
}

void disconnectClaude(Settings& settings) {
    const auto previous = readBytes(claudeSettingsPath());
    if (!previous)
        return;
    write(AgentHookConfig::uninstallClaude(view(previous), view(original(claudeSettingsPath()))),
          claudeSettingsPath(), previous);
    settings.set(Keys::agentApprovals, false);
    reapplyApprovals(settings);
}

void connectCodex(const Settings& settings) {
    installHelper();
    const auto previous = readBytes(codexHooksPath());
    write(AgentHookConfig::installCodex(view(previous), helperPath().string(), approvals(settings),
                                        kApprovalTimeout, view(original(codexHooksPath()))),
          codexHooksPath(), previous);
    removeLegacyCodexNotify();
}

void disconnectCodex() {
    if (const auto previous = readBytes(codexHooksPath()))
        write(AgentHookConfig::uninstallCodex(view(previous), view(original(codexHooksPath()))),
              codexHooksPath(), previous);
    removeLegacyCodexNotify();
}

bool codexConnected() {
    if (AgentHookConfig::codexStatus(view(readBytes(codexHooksPath()))).connected)
        return true;
    return AgentHookConfig::hasLegacyCodexNotify(readBytes(codexConfigPath()).value_or(""));
}

void connectGrok() {
    installHelper();
    const auto previous = readBytes(grokHooksPath());
    write(
        AgentHookConfig::installGrok(view(previous), helperPath().string(), view(original(grokHooksPath()))),
        grokHooksPath(), previous);
}

void disconnectGrok() {
    const auto previous = readBytes(grokHooksPath());
    if (!previous)
        return;
    write(AgentHookConfig::uninstallGrok(view(previous), view(original(grokHooksPath()))), grokHooksPath(),
          previous);
}

void connectOpenCode(const Settings& settings) {
    installHelper();
    const auto previous = readBytes(openCodePluginPath());
    write(AgentHookConfig::openCodePlugin(helperPath().string(), approvals(settings)), openCodePluginPath(),
          previous);
}

void disconnectOpenCode() {
    const auto text = readBytes(openCodePluginPath());
    if (!text || !AgentHookConfig::openCodeStatus(*text).connected)
        return;
    std::error_code ec;
    fs::remove(ForeignFile::resolved(openCodePluginPath()), ec);
    if (ec)
        throw files::FileError("Couldn't remove " + openCodePluginPath().string() + ": " + ec.message(),
                               ec.value());
}

bool openCodeConnected() {
    return AgentHookConfig::openCodeStatus(view(readBytes(openCodePluginPath()))).connected;
}

void sendTest() {
    try {
        installHelper();
    } catch (const std::exception&) {
        return;
    }
    if (AgentHookConfig::claudeStatus(view(readBytes(claudeSettingsPath()))).connected)
        sendHook("claude", R"({"hook_event_name":"Stop","session_id":"test-claude","cwd":"/Kivro test",)"
                           R"("last_assistant_message":"Hello from Kivro"})");
    if (codexConnected())
        runDetached(QCoreApplication::instance(), QString::fromLatin1(kPerl),
                    {QString::fromStdString(helperPath().string()), QStringLiteral("codex"),
                     QStringLiteral(R"({"type":"agent-turn-complete","turn-id":"test",)"
                                    R"("last-assistant-message":"Hello from Kivro","cwd":"/Kivro test"})")});
    if (AgentHookConfig::grokStatus(view(readBytes(grokHooksPath()))).connected)
        sendHook("grok",
                 R"({"hookEventName":"stop","hook_event_name":"Stop","sessionId":"test-grok",)"
                 R"("cwd":"/Kivro test","reason":"end_turn","lastAssistantMessage":"Hello from Kivro"})");
}

bool anyInstalled() {
    return claudeInstalled() || codexInstalled() || grokInstalled() || openCodeInstalled();
}

bool anyLinked() {
    return AgentHookConfig::claudeStatus(view(readBytes(claudeSettingsPath()))).connected ||
           codexConnected() || AgentHookConfig::grokStatus(view(readBytes(grokHooksPath()))).connected ||
           openCodeConnected();
}

void linkInstalled(Settings& settings) {
    // The user's approvals choice stays as it is; a first link starts with it off.
    const bool keepApprovals = approvals(settings);
    // Whoever asked shows afterwards which agents are linked; the reason goes to the log.
    const auto attempt = [](const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            qCWarning(lcAgentLink).noquote() << "agent not linked:" << e.what();
        }
    };
    if (claudeInstalled())
        attempt([&settings, keepApprovals] { connectClaude(settings, keepApprovals); });
    if (codexInstalled())
        attempt([&settings] { connectCodex(settings); });
    if (grokInstalled())
        attempt([] { connectGrok(); });
    if (openCodeInstalled())
        attempt([&settings] { connectOpenCode(settings); });
}

} // namespace kivro::AgentLink
