#pragma once

namespace kivro {

// Routes the core's log lines to QLoggingCategory "com.nelu.kivro.<category>".
void installCoreLogSink();

// Debug and info messages of the app's categories (step traces and other development messages)
// are hidden unless `verbose`; warnings and errors always show. QT_LOGGING_RULES in the
// environment still overrides both.
void applyLogRules(bool verbose);

} // namespace kivro
