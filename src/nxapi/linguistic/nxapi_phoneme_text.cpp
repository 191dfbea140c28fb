// Cutting and decoding the phoneme text of an engine.
#include "linguistic/nxapi_phoneme_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/nxapi_memory.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"

namespace {

// A cut uses plain substring search, so "32;" also matches inside a longer token such as "132;".
constexpr const char* kSeparators[] = {" ", ".", "32;", "\n"};
// Only the exact names "jpn" and "JPN" select this longer list; any other spelling or a null
// language uses the short one.
constexpr const char* kJapaneseSeparators[] = {" ", ".", "32;", "\n", "|", "124;", "&#x007C;"};

// The decoder splits its input at this byte only, whatever the format.
constexpr char kTokenEnd = ';';
constexpr std::string_view kHexReference = "&#x";

// Codes the decoding leaves out: a byte order mark (as a code point or as
// its UTF-8 bytes read as one number) takes the next code with it.
constexpr uint32_t kByteOrderMark = 0xFEFF;
// A byte order mark's UTF-8 bytes read as one number, handled exactly like the code point itself.
constexpr uint32_t kByteOrderMarkBytes = 0xEFBBBF;
constexpr uint32_t kZeroWidthNonJoiner = 0x200C;
constexpr uint32_t kZeroWidthJoiner = 0x200D;
constexpr uint32_t kCombiningAcute = 0x0301;
constexpr uint32_t kSpace = 0x20;
constexpr int kMaxUtf8Bytes = 4;
// Zeroed bytes beyond the room given to the converter, so the output always ends in zeros.
constexpr int kOutputSlack = 10;

bool IsJapanese(const char* lang) {
  return lang != nullptr && (std::strcmp(lang, "jpn") == 0 || std::strcmp(lang, "JPN") == 0);
}

// Tokens between separators; consecutive separators make no empty token.
std::vector<std::string_view> Tokens(std::string_view text) {
  // For "65;;66;" the tokens are "65" and "66": an empty span adds nothing, and a trailing ';'
  // ends the loop.
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(kTokenEnd, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

// strtoul stops at the first byte that is not a digit of the base, so a token with no digits gives
// 0, which the decoder then drops.
uint32_t NumberIn(std::string_view digits, int base) {
  const std::string copy(digits);  // strtoul needs a terminated text
  return static_cast<uint32_t>(std::strtoul(copy.c_str(), nullptr, base));
}

// For "  &#x41" this adds two space codes and then 0x41; a token with no reference adds only its
// leading spaces.
void AddHexToken(std::string_view token, std::vector<uint32_t>* codes) {
  std::size_t blanks = 0;
  while (blanks < token.size() && token[blanks] == ' ') ++blanks;
  codes->insert(codes->end(), blanks, kSpace);
  const std::size_t reference = token.find(kHexReference, blanks);
  if (reference != std::string_view::npos) {
    codes->push_back(NumberIn(token.substr(reference + kHexReference.size()), 16));
  }
}

// Any format other than the hexadecimal one is read as decimal codes.
std::vector<uint32_t> CodesOf(std::string_view text, int format) {
  std::vector<uint32_t> codes;
  for (std::string_view token : Tokens(text)) {
    if (format == NXAPI_PHONEME_FORMAT_HEX) {
      AddHexToken(token, &codes);
    } else {
      codes.push_back(NumberIn(token, 10));
    }
  }
  return codes;
}

bool IsDropped(uint32_t code) {
  return code == kZeroWidthNonJoiner || code == kZeroWidthJoiner || code == kCombiningAcute;
}

}  // namespace

int nxapi_cut_phonemes(char* text, int length, const char* lang) {
  if (text == nullptr) return NXAPI_PHONEME_CUT_NO_TEXT;
  // memchr looks at length + 1 bytes, so a terminator may sit just past the reported length; a
  // negative length is treated as unterminated.
  if (length < 0 || std::memchr(text, '\0', static_cast<std::size_t>(length) + 1) == nullptr) {
    return NXAPI_PHONEME_CUT_UNTERMINATED;
  }
  if (text[0] == '\0') return NXAPI_PHONEME_CUT_EMPTY;
  // strlen may stop before the reported length, and the cut and clearing use this shorter length.
  const std::size_t whole = std::strlen(text);
  std::size_t cut = whole;
  // Each separator's first match is checked, and the earliest one wins: in "ab.c d" the "." at 2
  // beats the " " at 4, so 2 is kept.
  auto consider = [&](const char* separator) {
    const char* found = std::strstr(text, separator);
    if (found != nullptr) cut = std::min(cut, static_cast<std::size_t>(found - text));
  };
  if (IsJapanese(lang)) {
    for (const char* separator : kJapaneseSeparators) consider(separator);
  } else {
    for (const char* separator : kSeparators) consider(separator);
  }
  // With no separator found, cut equals whole and nothing is cleared; bytes after the first zero
  // are never touched.
  std::memset(text + cut, 0, whole - cut);
  return static_cast<int>(cut);
}

int nxapi_decode_phonemes(const char* text, int length, int format, char** out, int* outLength) {
  const NXCONV_DLL& conv = g_NXAPIDll.nxconv;
  // The linking check comes before any parsing or allocation, so a failure here leaves *out unset.
  if (!conv.bLinked || conv.utf8_convert_from_ucs == nullptr) return NXAPI_DLL_NXCONV_NOT_LINKING;
  const std::vector<uint32_t> codes = CodesOf(std::string_view(text, static_cast<std::size_t>(length)), format);
  // Four bytes per code covers the longest UTF-8 sequence; the spaces added for hex tokens count
  // as codes too.
  const std::size_t room = codes.size() * kMaxUtf8Bytes;
  char* decoded = static_cast<char*>(nx_calloc(room + kOutputSlack, 1));
  if (decoded == nullptr) return NXAPI_MEMORY_ALLOC_ERROR;
  char* cursor = decoded;
  // The converter gets the cursor and the remaining room; the output length is measured from where
  // the cursor ends up.
  int left = static_cast<int>(room);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const uint32_t code = codes[i];
    // The extra increment and the loop's own increment together skip the mark and the code after
    // it; a mark in last place simply ends the loop.
    if (code == kByteOrderMark || code == kByteOrderMarkBytes) {
      ++i;  // the code after the mark goes with it
      continue;
    }
    // A zero would end the text early; a code the converter refuses is
    // left out by it.
    if (IsDropped(code) || code == 0) continue;
    conv.utf8_convert_from_ucs(code, &cursor, &left);
  }
  *out = decoded;
  *outLength = static_cast<int>(cursor - decoded);
  // With no codes left, the result is a buffer holding only the zeroed slack, with length 0.
  return 0;
}
