#pragma once

namespace kivro {

class AppParts;

class AgentHub;

// Answers kivro-mcp's live tools on the agent socket ("mcp" lines) from the clipboard, the
// reminders and the to-dos; before the hub starts listening.
void plugMCP(AppParts& parts, AgentHub& hub);

} // namespace kivro
