// Analysing a text into an espeak GPC object: the phonemes of each word
// from espeak-ng's phonemizer, and how long each word sounds from a
// synthesis of the whole text with its word events.
#include <cstring>
#include <string_view>

#include "espeak_engine.h"
#include "espeak_gpc.h"
#include "espeak_gpc_object.h"
#include "espeak_host.h"
#include "espeak_module.h"
#include "espeak_prosody.h"
#include "espeak_stream.h"
#include "espeak_text.h"

namespace {

bool IsPunctuation(char c) { return std::strchr(".,;:!?", c) != nullptr && c != '\0'; }

void AppendWords(void* context, const char* clause) {
  auto* out = static_cast<std::string*>(context);
  if (clause[0] == '\0') return;
  if (!out->empty()) out->push_back(' ');
  out->append(clause);
}

// Word starts (sample positions) and the length of a synthesis of text.
struct Timing {
  const SpeechText* speech;
  std::vector<int64_t> starts;  // per word, -1 until an event names it
  int64_t samples = 0;

  // Event sample positions count from the start of the synthesis.
  static int OnAudio(void* context, const short*, int count) {
    static_cast<Timing*>(context)->samples += count;
    return 0;
  }
  static void OnEvent(void* context, const espeak_EVENT* event) {
    auto* timing = static_cast<Timing*>(context);
    if (event->type != espeakEVENT_WORD) return;
    const int word = WordAtOrAfter(*timing->speech, OffsetOfCharacter(*timing->speech, event->text_position));
    if (word >= 0 && timing->starts[static_cast<size_t>(word)] < 0) {
      timing->starts[static_cast<size_t>(word)] = std::max(0, event->sample);
    }
  }
};

// How long espeak-ng speaks each word of the text, in ms: 0 or an error.
int MeasureWords(const std::string& voice, const NXESPEAK_PROSODY& prosody, const SpeechText& speech,
                 std::vector<EspeakGpcWord>* words) {
  HostChannel channel;
  if (channel.get() == nullptr) return ESPEAK_ERR_MEMORY;
  if (nxespeak_channel_submit(channel.get(), voice.c_str(), &prosody, speech.plain.c_str(), 1) != NXESPEAK_OK) {
    return ESPEAK_ERR_SYNTHESIS;
  }
  Timing timing{&speech, std::vector<int64_t>(words->size(), -1)};
  const NXESPEAK_SINK sink{&timing, Timing::OnAudio, Timing::OnEvent};
  int result = NXESPEAK_MORE;
  while (result == NXESPEAK_MORE) result = nxespeak_channel_read(channel.get(), ESPEAK_FRAME_SAMPLES, &sink);
  if (result != NXESPEAK_OK) return result == NXESPEAK_ERR_MEMORY ? ESPEAK_ERR_MEMORY : ESPEAK_ERR_SYNTHESIS;
  // A word lasts until the next word that has an event starts.
  int64_t next = timing.samples;
  for (size_t i = words->size(); i-- > 0;) {
    if (timing.starts[i] < 0) continue;
    (*words)[i].ms = static_cast<int32_t>((next - timing.starts[i]) * 1000 / ESPEAK_RATE);
    next = timing.starts[i];
  }
  return 0;
}

// The phonemes and prosody of each word, as espeak-ng reads them.
int AnalyseWords(const std::string& voice, const SpeechText& speech, const std::string& text,
                 const EspeakProsody& prosody, std::vector<EspeakGpcWord>* words) {
  for (size_t i = 0; i < speech.words.size(); ++i) {
    const TextWord& written = speech.words[i];
    EspeakGpcWord& word = (*words)[i];
    word.begin = static_cast<int32_t>(written.begin);
    word.end = static_cast<int32_t>(written.end);
    size_t core = written.end;
    while (core > written.begin && IsPunctuation(text[core - 1])) --core;
    word.trailing = text.substr(core, written.end - core);
    const std::string spelling = text.substr(written.begin, core - written.begin);
    if (!spelling.empty()) {
      const int status = nxespeak_text_to_phonemes(voice.c_str(), spelling.c_str(), 0, AppendWords, &word.phonemes);
      if (status == NXESPEAK_ERR_MEMORY) return ESPEAK_ERR_MEMORY;
      if (status != NXESPEAK_OK) return ESPEAK_ERR_SYNTHESIS;
    }
    // What cannot be read back as phoneme input is spoken as written.
    if (!espeak_gpc_phonemes_are_valid(word.phonemes)) word.phonemes.clear();
    word.pitch = prosody.pitch;
    word.speed = prosody.speed;
  }
  return 0;
}

}  // namespace

int espeak_gpc_counts(const char* text, int* count1, int* count2) {
  if (text == nullptr || count1 == nullptr || count2 == nullptr) return ESPEAK_ERR_ARGUMENT;
  const size_t length = strnlen(text, ESPEAK_MAX_TEXT_BYTES + 1);
  if (length > ESPEAK_MAX_TEXT_BYTES) return ESPEAK_ERR_TOO_LONG;
  if (!espeak_module_voice().loaded) return ESPEAK_ERR_NOT_LOADED;
  const SpeechText speech = BuildSpeechText(text, TextPiece{PieceKind::kSpeech, 0, length});
  *count1 = static_cast<int>(speech.words.size());
  *count2 = static_cast<int>(length);
  return 1;
}

int espeak_gpc_fill(void* pointer, const char* text, int pitch, int speed, int volume, int* count1, int* count2) {
  EspeakGpc* gpc = espeak_gpc_from(pointer);
  if (gpc == nullptr || text == nullptr) return ESPEAK_ERR_ARGUMENT;
  const size_t length = strnlen(text, ESPEAK_MAX_TEXT_BYTES + 1);
  if (length > ESPEAK_MAX_TEXT_BYTES) return ESPEAK_ERR_TOO_LONG;
  const EspeakVoiceView voice = espeak_module_voice();
  if (!voice.loaded) return ESPEAK_ERR_NOT_LOADED;
  EspeakProsody prosody{};
  if (!ResolveProsody(EspeakProsody{pitch, speed, volume, -1}, espeak_module_settings().prosody, &prosody)) {
    return ESPEAK_ERR_ARGUMENT;
  }
  EspeakGpcContent content;
  content.voice = voice.voice;
  content.volume = prosody.volume;
  content.text.assign(text, length);
  const SpeechText speech = BuildSpeechText(content.text, TextPiece{PieceKind::kSpeech, 0, length});
  // The words first, so that their timing can be measured; the synthesis
  // also sets espeak-ng's text options (capitals, punctuation) to the
  // plain ones, which the phonemizer reads but does not set.
  content.words.resize(speech.words.size());
  if (!speech.words.empty()) {
    const int measured = MeasureWords(content.voice, ToEspeakProsody(prosody), speech, &content.words);
    if (measured != 0) return measured;
  }
  if (const int analysed = AnalyseWords(content.voice, speech, content.text, prosody, &content.words); analysed != 0) {
    return analysed;
  }
  std::lock_guard<std::mutex> hold(gpc->lock);
  gpc->render.reset();
  gpc->content = std::move(content);
  if (count1 != nullptr) *count1 = static_cast<int>(gpc->content.words.size());
  if (count2 != nullptr) *count2 = static_cast<int>(gpc->content.text.size());
  return 1;
}
