// Builds the page's reverse table at compile time, in layers that each
// override the one before: ASCII, the shared transliteration rows, the
// blocks that read as a space, the page's own script (the inverse of its
// forward table plus its nukta forms), the symbol escapes, and the few
// entries in which the pages differ.
#include "charset_reverse.h"

#include <iterator>

#include "charset_forward.h"
#include "charset_page.h"
#include "charset_transliteration.h"

namespace charset {
namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// The page's own script block.
constexpr CodeRange kOwnBlock = kCodePage == 57003   ? CodeRange{0x0980, 0x09FF}
                                : kCodePage == 57004 ? CodeRange{0x0B80, 0x0BFF}
                                : kCodePage == 57005 ? CodeRange{0x0C00, 0x0C7F}
                                                     : CodeRange{0x0C80, 0x0CFF};

struct NuktaForm {
  char32_t code;
  uint32_t entry;  // a letter byte followed by the nukta byte 0xE9
};

// Letters ISCII writes as a base byte and the nukta byte. The Bengali ones
// are exactly the pairs its decoder reads back (charset_forward.h).
constexpr NuktaForm kBengaliNukta[] = {
    {0x098C, 0xA6E9}, {0x09BD, 0xEAE9}, {0x09C4, 0xDFE9}, {0x09DC, 0xBFE9}, {0x09DD, 0xC0E9},
    {0x09DF, 0xCDE9}, {0x09E0, 0xAAE9}, {0x09E1, 0xA7E9}, {0x09E2, 0xDBE9}, {0x09E3, 0xDCE9},
};
constexpr NuktaForm kTeluguNukta[] = {
    {0x0C0C, 0xA6E9}, {0x0C44, 0xDFE9}, {0x0C60, 0xAAE9}, {0x0C61, 0xA7E9}, {0x0C62, 0xDBE9}, {0x0C63, 0xDCE9},
};
constexpr NuktaForm kKannadaNukta[] = {
    {0x0C8C, 0xA6E9}, {0x0CC4, 0xDFE9}, {0x0CDE, 0xC9E9}, {0x0CE0, 0xAAE9},
    {0x0CE1, 0xA7E9}, {0x0CE2, 0xDBE9}, {0x0CE3, 0xDCE9},
};

class Builder {
 public:
  constexpr uint32_t& At(char32_t code) {
    const unsigned page = (code >> 8) & 0xFF;
    if (table_.slot[page] == 0) {
      if (used_ == kMaxReversePages) throw "more reverse pages than kMaxReversePages";
      table_.slot[page] = static_cast<unsigned char>(++used_);
    }
    return table_.pages[table_.slot[page] - 1][code & 0xFF];
  }

  constexpr void Fill(char32_t first, char32_t last, uint32_t entry) {
    for (char32_t code = first; code <= last; ++code) At(code) = entry;
  }

  constexpr void Tokens(const TokenRun& run) {
    char32_t code = run.first;
    const char* at = run.tokens;
    while (*at != '\0') {
      while (*at == ' ') ++at;
      const char* end = at;
      while (*end != '\0' && *end != ' ') ++end;
      if (end != at) At(code++) = TokenEntry(at, end);
      at = end;
    }
  }

  constexpr void Nukta(const NuktaForm* forms, int count) {
    for (int index = 0; index < count; ++index) At(forms[index].code) = forms[index].entry;
  }

  constexpr ReverseTable Take() const { return table_; }

 private:
  static constexpr bool Same(const char* at, const char* end, const char* word) {
    for (; at != end; ++at, ++word) {
      if (*word != *at) return false;
    }
    return *word == '\0';
  }

  static constexpr uint32_t TokenEntry(const char* at, const char* end) {
    if (Same(at, end, "SP")) return kSpaceEntry;
    if (Same(at, end, "NIL")) return 0;
    if (end - at > 4) throw "a transliteration longer than one entry";
    uint32_t entry = 0;
    for (; at != end; ++at) entry = (entry << 8) | static_cast<unsigned char>(*at);
    return entry;
  }

  ReverseTable table_{};
  int used_ = 0;
};

constexpr void AddOwnBlock(Builder& builder) {
  // Bytes from the top down, so that where two bytes give one letter the
  // lower byte is the one written back.
  for (int byte = 0xFF; byte >= 0x80; --byte) {
    const char16_t code = kForward.code[byte];
    if (code != kNoCharacter) builder.At(code) = static_cast<uint32_t>(byte);
  }
  if constexpr (kCodePage == 57003) builder.Nukta(kBengaliNukta, static_cast<int>(std::size(kBengaliNukta)));
  if constexpr (kCodePage == 57005) builder.Nukta(kTeluguNukta, static_cast<int>(std::size(kTeluguNukta)));
  if constexpr (kCodePage == 57008) builder.Nukta(kKannadaNukta, static_cast<int>(std::size(kKannadaNukta)));
}

constexpr ReverseTable BuildReverse() {
  Builder builder;
  for (char32_t code = 0; code < 0x80; ++code) builder.At(code) = code;
  for (const TokenRun& run : kTokenRuns) builder.Tokens(run);
  for (const SpaceRange& range : kSpaceRanges) builder.Fill(range.first, range.last, kSpaceEntry);
  // Telugu and Kannada share a page; only their two libraries have it.
  if constexpr (kCodePage == 57005 || kCodePage == 57008) builder.Fill(0x0C00, 0x0CFF, kSpaceEntry);
  builder.Fill(kOwnBlock.first, kOwnBlock.last, kSpaceEntry);
  AddOwnBlock(builder);
  for (const SymbolRange& range : kSymbolRanges) {
    for (char32_t code = range.first; code <= range.last; ++code) {
      builder.At(code) = kSymbolEscape | static_cast<uint32_t>(range.code + (code - range.first));
    }
  }
  if constexpr (kCodePage == 57003) builder.At(0x0964) = 0xFB;  // danda
  if constexpr (kCodePage == 57004) builder.At(0x2019) = kSymbolEscape | 0x88;
  return builder.Take();
}

}  // namespace

constinit const ReverseTable kReverse = BuildReverse();

}  // namespace charset
