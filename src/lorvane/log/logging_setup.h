// Configuration of the plug-in's log: its own logger "multi_sink" with a
// console sink (when the host has a console) and a file sink on a new file in
// the user's private log folder, at the level kept in the per-user settings
// store.
#pragma once

#include <string>

#include "platform/private_files.h"

inline constexpr char kLoggerName[] = "multi_sink";

// The per-user settings key and value that hold the log level.
inline constexpr char kLogSettingsKey[] = "Software\\KESTRUNE\\Lorvane";
inline constexpr char kLogLevelValue[] = "LogLevel";
inline constexpr int kDefaultLogLevel = 1;  // debug

// Sets up the plug-in's logger. Never throws: when a sink cannot be made,
// "Log initialization failed: ..." goes to standard error once and the log
// keeps whatever sinks could be made.
void LoggingSetup();

// Creates "LogLevel" with the default level when it is missing. True when
// the value exists or was created.
bool AddRegistryEntries();

// The level stored under "LogLevel"; the default level when it is missing,
// unreadable, of the wrong type or out of range.
int GetLogLevelFromRegistry();

// The folder of the log files, ending with a separator: LORVANE_LOG_DIR when
// it is set, else the user's own log folder. Empty when there is none.
std::string LogFolder();

// A new, empty log file in LogFolder() that only the user can read, named
// after the current UTC time in whole seconds (with a suffix when that name
// is taken), open for writing. Without a file, `problem` says why.
platform::PrivateFile CreateLogFile();

// There is no secure desktop here, so this is always false.
bool IsRunningOnSecureDesktop();

// True when the host has a console: standard output is a terminal and
// LORVANE_LOG_CONSOLE is not "0".
bool HostHasConsole();
