// The two ways lorvane-say speaks: on the sound device through the plug-in's
// host functions, or into a WAV file through the SDK of the same library.
#pragma once

#include <string>

#include "options.h"
#include "plugin.h"

namespace say {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitPlugin = 2;
inline constexpr int kExitNoDevice = 3;
inline constexpr int kExitInterrupted = 130;

// Sets the plug-in's index callback; call before InitializeDLL.
void InstallIndexCallback(const PluginFunctions& plugin);

// Whether the device that LORVANE_AUDIO_DEVICE selects opens in the format
// the plug-in plays; a missing device is reported at once rather than as a
// request that silently ends.
bool DeviceOpens();

// Speaks options.text with `voice` on the device and waits for the request
// to end, printing index callbacks unless quiet. The plug-in is initialized
// and has accepted `voice`.
int SpeakOnDevice(const PluginFunctions& plugin, const Options& options, const std::string& voice);

// SpeakOnDevice with options.dict_file: the text is spoken through this
// program's own SDK handle with the dictionary attached, marks printed by
// name.
int SpeakOnDeviceWithDictionary(const PluginFunctions& plugin, const Options& options, const std::string& voice);

// Writes options.text with `voice` into options.out_file. The SDK's file
// output runs on this thread and raises no mark events, so only the end is
// printed. The plug-in is initialized (so its voices' engines are registered
// with the SDK) and has accepted `voice`.
int SpeakToFile(const PluginFunctions& plugin, const Options& options, const std::string& voice);

// Writes options.text with `voice` to standard output as it is synthesized:
// a WAV stream (headerless PCM with options.raw), converted to
// options.sample_rate when given. Marks and messages go to standard error.
int SpeakToStandardOutput(const PluginFunctions& plugin, const Options& options, const std::string& voice);

// Prints the phonemes `voice` would say for options.text (IPA with
// options.ipa) on one line instead of speaking it.
int PrintPhonemes(const PluginFunctions& plugin, const Options& options, const std::string& voice);

}  // namespace say
