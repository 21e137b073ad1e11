#pragma once

#include "KivroCore/Agents/MCPClient.h"

#include <string>

// The AI app catalogue asked against this session's file system and environment.
namespace kivro::InstalledApps {

// Desktop-entry folders from the XDG data folders, commands from PATH.
MCPClient::Lookup lookup();

bool isInstalled(const MCPClient& client);
// The settings file to edit for the app.
std::string configPath(const MCPClient& client);

} // namespace kivro::InstalledApps
