#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kivro {
class Settings;
}

// Connects the coding agents to Kivro and disconnects them: installs the hook script, lets
// AgentHookConfig edit each agent's own file (backed up once, replaced atomically, links kept),
// and keeps the approvals switch in step across agents. GUI thread only; every connect and
// disconnect throws the first error it meets and then writes nothing more. The approvals switch
// is the app's setting "agentApprovals" in the `settings` handed in.
namespace kivro::AgentLink {

namespace fs = std::filesystem;

// Where the hook script is installed: "Kivro/bin/kivro-agent" in the data home.
fs::path helperPath();

// The agents' files, in the home folder.
fs::path claudeSettingsPath();
fs::path codexHooksPath();
fs::path codexConfigPath();
fs::path grokHooksPath();
fs::path openCodePluginPath();

// Whether the agent is on this computer: its folder in the home folder, or its program on PATH.
// Kivro writes nothing for an agent that is not: a folder it made would say the agent is there.
bool claudeInstalled();
bool codexInstalled();
bool grokInstalled();
bool openCodeInstalled();

// Whether any of the agents above is installed, and whether any carries Kivro's hooks.
bool anyInstalled();
bool anyLinked();
// Connects every installed agent, keeping the stored approvals choice; each failure ends only its
// own agent's step.
void linkInstalled(Settings& settings);

// The stored approvals switch ("agentApprovals").
bool approvals(const Settings& settings);

// Copies the hook script from the app's resources into place, 0755, replacing it whole.
void installHelper();
// Writes the hook script again where the one in place differs from the app's (damaged, or an
// older Kivro's) or has lost its executable bit, or is missing while an agent's hooks call it;
// leaves it alone otherwise. Reads and writes files: run it off the GUI thread. Gives whether it
// wrote; throws files::FileError.
bool repairHelper();

void connectClaude(Settings& settings, bool approvals);
void disconnectClaude(Settings& settings);
void connectCodex(const Settings& settings);
void disconnectCodex();
bool codexConnected();
void connectGrok();
void disconnectGrok();
void connectOpenCode(const Settings& settings);
void disconnectOpenCode();
bool openCodeConnected();

// One finished-turn sample per connected agent, through the hook script; never fails.
void sendTest();

// The bytes of a file, or nothing when it cannot be read.
std::optional<std::string> readBytes(const fs::path& path);

} // namespace kivro::AgentLink
