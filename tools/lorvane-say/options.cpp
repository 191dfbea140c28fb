/*
 * Turns the command line into an Options value and prints the usage text. ParseOptions walks argv
 * once. It sets flags directly and hands each value option, with the argument after it, to
 * TakeValue, which parses numbers with ParsePercentage. After the walk it refuses combinations
 * that do not go together. TakesValue and TakeValue must list the same option names, because
 * TakeValue sends any name it does not match to the --volume branch.
 */
#include "options.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "nxapi/nxapi_handle.h"

namespace say {

namespace {

// A whole number, nothing after it.
bool ParsePercentage(std::string_view text, std::optional<int>* out) {
  // std::from_chars takes only an optional minus and digits, so '+5', ' 5', an empty string and a
  // number past the range of int all fail here.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: '150%' reads 150 but stops before '%', so it fails.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

// Options that take a value; the value is the next argument.
bool TakeValue(std::string_view name, const std::string& value, Options* options, std::string* error) {
  // A repeated option overwrites the earlier value, so the last one counts.
  if (name == "--voices")
    options->voices_dir = value;
  else if (name == "--plugin")
    options->plugin_path = value;
  else if (name == "--voice")
    options->voice = value;
  else if (name == "--out")
    options->out_file = value;
  else if (name == "--sample-rate") {
    if (!ParsePercentage(value, &options->sample_rate)) {
      *error = "--sample-rate takes a rate in Hz, not '" + value + "'";
      return false;
    }
  } else if (name == "--effect") {
    // The range is checked after the parse, so '99' reads as a number and is still refused.
    if (!ParsePercentage(value, &options->effect) || *options->effect < NXAPI_EFFECT_FIRST ||
        *options->effect > NXAPI_EFFECT_LAST) {
      *error = "--effect takes a preset from " + std::to_string(NXAPI_EFFECT_FIRST) + " to " +
               std::to_string(NXAPI_EFFECT_LAST) + ", not '" + value + "'";
      return false;
    }
  } else if (name == "--dict") {
    options->dict_file = value;
  } else {
    // Only --rate, --pitch and --volume reach here, because TakesValue admits no other name. No
    // range is checked at this point.
    std::optional<int>* target = name == "--rate"    ? &options->rate
                                 : name == "--pitch" ? &options->pitch
                                                     : &options->volume;
    if (!ParsePercentage(value, target)) {
      *error = std::string(name) + " takes a whole percentage, not '" + value + "'";
      return false;
    }
  }
  return true;
}

bool TakesValue(std::string_view name) {
  return name == "--voices" || name == "--plugin" || name == "--voice" || name == "--out" || name == "--sample-rate" ||
         name == "--rate" || name == "--pitch" || name == "--volume" || name == "--effect" || name == "--dict";
}

std::string ReadStandardInput() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  bool have_text = false;
  // The walk starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--list-voices") {
      options->list_voices = true;
    } else if (argument == "--phonemes") {
      options->phonemes = true;
    } else if (argument == "--ipa") {
      options->phonemes = true;
      options->ipa = true;
    } else if (argument == "--raw") {
      options->raw = true;
    } else if (argument == "--quiet" || argument == "-q") {
      options->quiet = true;
    } else if (argument == "--help" || argument == "-h") {
      options->help = true;
    } else if (TakesValue(argument)) {
      // A value option given as the last argument has nothing to take.
      if (i + 1 >= argc) {
        *error = std::string(argument) + " needs a value";
        return false;
      }
      // ++i consumes the next argument whatever it looks like, so '--voice --rate 80' makes
      // '--rate' the voice name and '80' the text.
      if (!TakeValue(argument, argv[++i], options, error)) return false;
    } else if (argument.size() > 1 && argument.substr(0, 2) == "--") {
      *error = "unknown option " + std::string(argument);
      return false;
    } else if (have_text) {
      *error = "give the text as one argument (quote it)";
      return false;
    } else {
      // '-' reads standard input to its end, so piped text may span several lines.
      options->text = argument == "-" ? ReadStandardInput() : std::string(argument);
      have_text = true;
    }
  }
  // An optional counts as given whatever its value, 0 included. '--raw hello' fails here, while
  // '--out - --raw hello' passes.
  if ((options->raw || options->sample_rate) && options->out_file != "-") {
    *error = "--raw and --sample-rate go with --out - (standard output)";
    return false;
  }
  // '--effect 0' also counts as given here, because the optional is set.
  if (options->phonemes && (!options->out_file.empty() || options->effect)) {
    *error = "--phonemes and --ipa print text: they take no --out or --effect";
    return false;
  }
  // --list-voices and --help run without any text.
  if (!have_text && !options->list_voices && !options->help) {
    *error = "no text given";
    return false;
  }
  return true;
}

void PrintUsage() {
  // Usage goes to standard output, while main prints the parse error before it on standard error.
  std::fputs(
      "usage: lorvane-say [options] TEXT   (TEXT '-' reads standard input)\n"
      "  --voices DIR     folder with the voice folders (default: the staged add-ons)\n"
      "  --voice NAME     speak with this voice\n"
      "  --rate P         speed in percent of the voice's normal (100 = normal, 150 = half again as fast)\n"
      "  --pitch P        pitch in percent of the voice's normal (100 = normal)\n"
      "  --volume P       volume in percent of the voice's normal (100 = normal, 200 = twice as loud)\n"
      "  --effect N       speak through voice effect preset N (0 to 13; 0 = none): 1 higher pitch,\n"
      "                   2 lower pitch, 3 feedback echo, 4 and 6 modulated delays, 5 pre-emphasis,\n"
      "                   7 and 8 vibrato, 9 swept delay, 10 higher and quicker, 11 sweeping pitch,\n"
      "                   12 double voice, 13 lower and slower\n"
      "  --list-voices    print name, language and folder of every voice\n"
      "  --phonemes       print the voice's phonemes for the text instead of speaking it\n"
      "  --ipa            the same in IPA\n"
      "  --out FILE       write the speech to a WAV file instead of playing it\n"
      "  --out -          stream the speech to standard output as WAV, block by block\n"
      "  --raw            with --out -: headerless 16-bit PCM instead of WAV\n"
      "  --sample-rate N  with --out -: convert to N Hz (8000, 11025, 16000, 22050, 44100, 48000)\n"
      "  --dict FILE      speak with this user dictionary (the voice engine's format, one word a line)\n"
      "  --quiet          print no marks\n"
      "  --plugin PATH    the plug-in library to load (default: the staged one)\n"
      "A percentage beyond what the voice can do is refused with the range it takes\n"
      "(speed 50..400, pitch 50..200, volume 0..500 for the voices of this project).\n"
      "The sound device is chosen by LORVANE_AUDIO_DEVICE (alsa, wav:<path>, null).\n",
      stdout);
}

}  // namespace say
