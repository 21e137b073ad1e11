#pragma once

namespace kivro {

// Routes the core's log lines to QLoggingCategory "com.nelu.kivro.<category>".
void installCoreLogSink();

} // namespace kivro
