// The SSML parser module, loaded by path with the text converter handed to
// it as the SDK hands it over, parsing for one of three installed voices.
// Every parse must end with consistent segments, sync data and error block.
//
// Input: one byte choosing the voice, then the text.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "lorvane_test_paths.h"
#include "modules/nxssml.h"
#include "nxapi/nxapi_engine.h"

namespace {

using lorvane::fuzz::Bind;
using lorvane::fuzz::Require;

// The parse entry point and the two functions that release what a parse hands over, bound once in
// LLVMFuzzerInitialize.
struct Parser {
  PX_SSML_FT_V3_FUNC parse;
  PX_SSML_FT_V3_FREE_FUNC free_segments;
  PX_SSML_FT_V3_SYNC_FREE_FUNC free_sync;
};

Parser g_parser;
// Three voice records filled in LLVMFuzzerInitialize; each parse gets one of them by pointer.
ENGINE_INFO g_voices[3];

// Each "%s" write is cut to its field's size and terminated; fields not set stay zero from the
// value-initialized record.
ENGINE_INFO Voice(const char* speaker, const char* iso, const char* lang, const char* gender, int id, int code_page) {
  ENGINE_INFO record{};
  std::snprintf(record.szSpeaker, sizeof record.szSpeaker, "%s", speaker);
  std::snprintf(record.szType, sizeof record.szType, "f22");
  std::snprintf(record.szISOCode, sizeof record.szISOCode, "%s", iso);
  std::snprintf(record.szLang, sizeof record.szLang, "%s", lang);
  std::snprintf(record.szGender, sizeof record.szGender, "%s", gender);
  std::snprintf(record.szVersion, sizeof record.szVersion, "3.12.5.0");
  record.nSpeakerID = id;
  record.nCodePage = code_page;
  record.nSamplingRate = 22050;
  return record;
}

void CheckErrors(const NXSSML_ERROR_BLOCK& errors) {
  Require(errors.nCount >= 0 && errors.nCount <= NXSSML_MAX_ERRORS, "the error block holds at most its entries");
  for (int i = 0; i < errors.nCount; ++i) {
    const NXSSML_ERROR_ENTRY& entry = errors.entries[i];
    // memchr is bounded by the field's size, so an unterminated message is caught without reading
    // past it.
    Require(std::memchr(entry.szMessage, '\0', sizeof entry.szMessage) != nullptr, "error messages are terminated");
  }
}

void CheckSync(const NXSSML_SYNC_DATA& sync, int source_length) {
  Require(sync.nSourceLength == source_length, "the sync data knows the text's length");
  // Even an accepted parse of a short text must give at least one pair.
  Require(sync.nPairCount > 0 && sync.pPairs != nullptr, "there is at least one position pair");
  for (int i = 0; i < sync.nPairCount; ++i) {
    const NXSSML_POSITION_PAIR& pair = sync.pPairs[i];
    Require(pair.nSource >= 0 && pair.nSource <= sync.nSourceLength, "pairs point into the text");
    Require(pair.nParsed >= 0 && pair.nParsed <= sync.nParsedLength, "pairs point into the parsed text");
    if (i == 0) continue;
    const NXSSML_POSITION_PAIR& before = sync.pPairs[i - 1];
    // Non-decreasing in both offsets, so equal neighbours are allowed.
    Require(before.nSource <= pair.nSource && before.nParsed <= pair.nParsed, "pairs ascend in both offsets");
  }
}

// Walks the segments in order, each needing an offset at or past the previous end: a segment "ab"
// at 0 ends at 2, the next must start at 2 or later, and the last end may not pass the parsed
// length.
void CheckSegments(const NXSSML_SEGMENTS& segments, int count, int parsed_length) {
  Require(segments.nCount == count, "the result is the segment count");
  int laid_out = 0;
  for (int i = 0; i < count; ++i) {
    Require(segments.ppText[i] != nullptr, "every segment has a text");
    const int offset = segments.pnTextOffset[i];
    Require(offset >= laid_out, "segments are laid out one after the other");
    laid_out = offset + static_cast<int>(std::strlen(segments.ppText[i]));
  }
  Require(laid_out <= parsed_length, "the segments lie in the parsed text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The converter is loaded first so that its functions can be handed to the parser below.
  void* converter = lorvane::fuzz::LoadModule(LORVANE_NXCONV_LIB);
  void* module = lorvane::fuzz::LoadModule(LORVANE_NXSSML_LIB);
  g_parser = Parser{Bind<PX_SSML_FT_V3_FUNC>(module, "px_ssml_ft_v3"),
                    Bind<PX_SSML_FT_V3_FREE_FUNC>(module, "px_ssml_ft_v3_free"),
                    Bind<PX_SSML_FT_V3_SYNC_FREE_FUNC>(module, "px_ssml_ft_v3_sync_free")};
  // Each setter receives one converter function; all four are set before any speaker is
  // initialized or any text is parsed.
  Bind<SET_PX_ICONV_UTF8TOMCS4SYNC_FUNC>(
      module, "set_px_iconv_utf8tomcs4sync")(Bind<NXCONV_UTF8TOMCS4SYNC_FUNC>(converter, "nxconv_utf8tomcs4sync"));
  Bind<SET_PX_ICONV_UTF8TOMCS_FUNC>(
      module, "set_px_iconv_utf8tomcs")(Bind<NXCONV_UTF8TOMCS_FUNC>(converter, "nxconv_utf8tomcs"));
  Bind<SET_PX_ICONV_UTF8TOUCS_FUNC>(
      module, "set_px_iconv_utf8toucs")(Bind<NXCONV_UTF8_CONVERT_TO_UCS_FUNC>(converter, "nxconv_utf8_convert_to_ucs"));
  Bind<SET_PX_ICONV_GETISOSTR_FUNC>(
      module, "set_px_iconv_getisostr")(Bind<NXCONV_GETISOSTR_FUNC>(converter, "nxconv_getisostr"));
  g_voices[0] = Voice("tone", "en-us", "eng", "F", 100, 1252);
  g_voices[1] = Voice("tone-de", "de-de", "ger", "M", 300, 1252);
  g_voices[2] = Voice("tone-ko", "ko-kr", "kor", "F", 1, 949);
  const auto init_speaker = Bind<PX_SSML_FT_INIT_SPEAKER_FUNC>(module, "px_ssml_ft_init_speaker");
  // Each voice is registered under its own speaker id, and any nonzero return aborts the run.
  for (ENGINE_INFO& voice : g_voices) {
    Require(init_speaker(voice.nSpeakerID, &voice, voice.szType, voice.szLang, voice.szVersion, "", 0, 0) == 0,
            "the parser takes the voices");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  // Byte % 3 picks a voice; a missing byte reads as 0, the first voice.
  ENGINE_INFO& voice = g_voices[input.Byte() % 3];
  const std::string text(input.Rest());
  NXSSML_ERROR_BLOCK errors;
  // A nonzero pattern rather than zeros, so a block the parse leaves untouched cannot pass as an
  // empty one.
  std::memset(&errors, 0x5A, sizeof errors);  // the parse must rewrite it
  void* segments = nullptr;
  void* sync = nullptr;
  const int count = g_parser.parse(text.c_str(), &errors, &voice, voice.nSamplingRate, voice.szType, voice.szLang,
                                   voice.szVersion, &segments, &sync);
  CheckErrors(errors);
  // A count of 0 counts as failure as well as a negative one.
  if (count < 1) {
    Require(segments == nullptr && sync == nullptr, "a failed parse hands over nothing");
    return 0;
  }
  Require(segments != nullptr && sync != nullptr, "a parse hands over segments and sync data");
  const auto* sync_data = static_cast<const NXSSML_SYNC_DATA*>(sync);
  // strlen stops at the first embedded NUL, which is also where the parser stops reading, so
  // "a\0b" is compared as length 1, not 3.
  CheckSync(*sync_data, static_cast<int>(std::strlen(text.c_str())));
  CheckSegments(*static_cast<const NXSSML_SEGMENTS*>(segments), count, sync_data->nParsedLength);
  // Both are freed only on the success path, where both were handed over.
  g_parser.free_segments(segments);
  g_parser.free_sync(sync);
  return 0;
}
