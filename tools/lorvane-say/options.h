// Command line of lorvane-say.
#pragma once

#include <optional>
#include <string>

namespace say {

struct Options {
  std::string plugin_path;  // the plug-in library; empty: the staged one
  std::string voices_dir;   // empty: the staged add-ons folder
  std::string voice;        // empty: the plug-in's initial voice
  std::optional<int> rate;  // percent of the voice's normal value
  std::optional<int> pitch;
  std::optional<int> volume;
  std::string out_file;            // non-empty: write a WAV file instead of playing; "-" standard output
  bool raw = false;                // --out -: headerless PCM instead of a WAV stream
  std::optional<int> sample_rate;  // --out -: convert to this rate (Hz)
  std::optional<int> effect;       // a preset of the effect library
  std::string dict_file;           // non-empty: a user dictionary the voice speaks with for this run
  std::string text;                // "-" was replaced by standard input
  bool phonemes = false;            // print the voice's phonemes for the text instead of speaking it
  bool ipa = false;                 // the phonemes in IPA
  bool list_voices = false;
  bool quiet = false;
  bool help = false;
};

// Parses argv. Returns false with a message in `error` on bad usage.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

void PrintUsage();

}  // namespace say
