#pragma once

namespace kivro {

struct ChatSources;

// Lets the chat and its routines read the to-dos, the day digests and memory recall.
void fillMemoryChatSources(ChatSources& sources);

} // namespace kivro
