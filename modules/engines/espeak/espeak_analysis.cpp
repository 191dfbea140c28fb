/*
 * Turns text into phoneme strings with espeak-ng's phonemizer for the loaded voice. Tags are
 * blanked out, clauses are joined with spaces, and IPA is optionally rewritten as numeric code
 * points. Each query call reruns the whole analysis and answers through the size-then-fill
 * protocol.
 */
#include "espeak_analysis.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "espeak_engine.h"
#include "espeak_host.h"
#include "espeak_module.h"

namespace {

constexpr int kSizeQuery = -1;
constexpr int kFill = 1;

// Tags are not spoken, so they are not analysed either.
std::string WithoutTags(const char* text) {
  std::string plain(text);
  for (size_t at = plain.find('<'); at != std::string::npos; at = plain.find('<', at)) {
    const size_t close = plain.find('>', at);
    const size_t end = close == std::string::npos ? plain.size() : close + 1;
    // Each tag becomes as many spaces as it had characters, so "a<b>c" becomes "a   c". A '<' with
    // no '>' blanks the rest of the text.
    plain.replace(at, end - at, end - at, ' ');
  }
  return plain;
}

void AppendClause(void* context, const char* clause) {
  auto* out = static_cast<std::string*>(context);
  // Empty clauses are dropped so that joined clauses never get doubled spaces.
  if (clause[0] == '\0') return;
  if (!out->empty()) out->push_back(' ');
  out->append(clause);
}

// Code points of UTF-8 text; a stray byte counts as itself.
void AppendCodePoints(const std::string& utf8, bool hex, std::string* out) {
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte gives the count of continuation bytes, and the mask keeps its payload bits.
    // For "ə" (C9 99), 0x09 then (0x09 << 6) | 0x19 = 0x259 is written as "&#x0259;" or "601;".
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    unsigned code = extra == 0 ? lead : (lead & (0x3Fu >> extra));
    size_t used = 1;
    for (; used <= static_cast<size_t>(extra) && at + used < utf8.size() &&
           (static_cast<unsigned char>(utf8[at + used]) & 0xC0) == 0x80;
         ++used) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[at + used]) & 0x3F);
    }
    // When the sequence is cut short, the lead byte's own value is written, and the continuation
    // bytes already read are skipped with it.
    if (used != static_cast<size_t>(extra) + 1) code = lead;
    char item[16];
    std::snprintf(item, sizeof item, hex ? "&#x%04X;" : "%u;", code);
    out->append(item);
    at += used;
  }
}

int Analyse(const char* text, AnalysisForm form, std::string* result) {
  const EspeakVoiceView voice = espeak_module_voice();
  if (!voice.loaded) return ESPEAK_ERR_NOT_LOADED;
  const std::string plain = WithoutTags(text);
  std::string phonemes;
  // Only the phoneme-name form asks for ASCII names; the three IPA forms share the UTF-8 IPA
  // output.
  const int ipa = form == AnalysisForm::kPhonemeNames ? 0 : 1;
  const int status = nxespeak_text_to_phonemes(voice.voice.c_str(), plain.c_str(), ipa, AppendClause, &phonemes);
  if (status == NXESPEAK_ERR_MEMORY) return ESPEAK_ERR_MEMORY;
  if (status != NXESPEAK_OK) return ESPEAK_ERR_SYNTHESIS;
  if (form == AnalysisForm::kIpaHex || form == AnalysisForm::kIpaDecimal) {
    AppendCodePoints(phonemes, form == AnalysisForm::kIpaHex, result);
  } else {
    *result = std::move(phonemes);
  }
  return 0;
}

}  // namespace

AnalysisForm espeak_analysis_phoneme_form(int format) {
  if (format == 1) return AnalysisForm::kIpaHex;
  if (format == 2) return AnalysisForm::kIpaDecimal;
  // Any other format, including 0, selects phoneme names; kIpa is never chosen here.
  return AnalysisForm::kPhonemeNames;
}

namespace {

bool ValidQuery(const char* text, char* buffer, const int* length, int state) {
  if (text == nullptr || length == nullptr || (state != kSizeQuery && state != kFill)) return false;
  // A size query may pass a null buffer; only a fill needs one.
  return state != kFill || buffer != nullptr;
}

// The two-call protocol over a result.
int HandOut(const std::string& result, char* buffer, int* length, int state) {
  const int size = static_cast<int>(result.size());
  if (state == kSizeQuery) {
    *length = size;
    return 1;
  }
  // *length must cover the text but not a terminator, and the zero is written only when there is
  // room. With *length 10 and a 10-byte result, none is written and *length stays 10.
  if (*length < size) return ESPEAK_ERR_BUFFER;
  std::memcpy(buffer, result.data(), result.size());
  if (size < *length) buffer[size] = '\0';
  *length = size;
  return 1;
}

// The prosody a text is spoken with, in espeak-ng's own units, before its
// phonemes: "[rate=175 pitch=50 volume=100 pause=0] ".
std::string ProsodyPrefix(const EspeakProsody& prosody) {
  const NXESPEAK_PROSODY espeak = ToEspeakProsody(prosody);
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "[rate=%d pitch=%d volume=%d pause=%d] ", espeak.rate, espeak.pitch,
                espeak.volume, static_cast<int>(prosody.pause));
  return prefix;
}

}  // namespace

int espeak_analysis_query(const char* text, AnalysisForm form, char* buffer, int* length, int state) {
  if (!ValidQuery(text, buffer, length, state)) return ESPEAK_ERR_ARGUMENT;
  // strnlen stops one byte past the limit, so an over-long text is measured without reading
  // further.
  if (strnlen(text, ESPEAK_MAX_TEXT_BYTES + 1) > ESPEAK_MAX_TEXT_BYTES) return ESPEAK_ERR_TOO_LONG;
  std::string result;
  const int status = Analyse(text, form, &result);
  if (status != 0) return status;
  return HandOut(result, buffer, length, state);
}

int espeak_transcription_query(const char* text, const EspeakProsody& requested, char* buffer, int* length, int state) {
  if (!ValidQuery(text, buffer, length, state)) return ESPEAK_ERR_ARGUMENT;
  if (strnlen(text, ESPEAK_MAX_TEXT_BYTES + 1) > ESPEAK_MAX_TEXT_BYTES) return ESPEAK_ERR_TOO_LONG;
  EspeakProsody prosody{};
  // Requested values are merged with the stored prosody; any value out of range refuses the whole
  // query.
  if (!ResolveProsody(requested, espeak_module_settings().prosody, &prosody)) return ESPEAK_ERR_ARGUMENT;
  std::string phonemes;
  const int status = Analyse(text, AnalysisForm::kIpa, &phonemes);
  if (status != 0) return status;
  return HandOut(ProsodyPrefix(prosody) + phonemes, buffer, length, state);
}
