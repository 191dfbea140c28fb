// Configuration of the plug-in's log: the logger "multi_sink" with a console
// sink (when the host has a console) and a file sink on a new file in the
// temporary folder, at the level kept in the per-user settings store.
#pragma once

#include <string>

// The per-user settings key and value that hold the log level.
inline constexpr char kLogSettingsKey[] = "Software\\KESTRUNE\\Lorvane";
inline constexpr char kLogLevelValue[] = "LogLevel";
inline constexpr int kDefaultLogLevel = 1;  // debug

// Configures the default logger. Never throws: when a sink cannot be made,
// "Log initialization failed: ..." goes to standard error and the log keeps
// whatever sinks could be made.
void LoggingSetup();

// Creates "LogLevel" with the default level when it is missing. True when
// the value exists or was created.
bool AddRegistryEntries();

// The level stored under "LogLevel"; the default level when it is missing,
// unreadable, of the wrong type or out of range.
int GetLogLevelFromRegistry();

// Full path of a new, empty log file in the temporary folder, named after the
// current UTC time in whole seconds. Throws std::runtime_error when the file
// cannot be created.
std::string GetLogFilePath();

// There is no secure desktop here, so this is always false.
bool IsRunningOnSecureDesktop();

// True when the host has a console: standard output is a terminal and
// LORVANE_LOG_CONSOLE is not "0".
bool HostHasConsole();
