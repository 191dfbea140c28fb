#include "nxssml_source.h"

#include <algorithm>
#include <array>

namespace nxssml {
namespace {

// Source bytes between two questions whether to stop building.
constexpr std::size_t kAbortStride = 4096;

constexpr std::array<std::string_view, 20> kKnownElements = {
    "speak", "voice", "mark", "break", "prosody", "s", "p", "sub", "say-as", "audio", "prompt",
    "emphasis", "phoneme", "lang", "w", "token", "desc", "meta", "metadata", "lexicon"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

std::string_view NameAt(std::string_view text, std::size_t at) {
  if (at >= text.size() || !IsNameStart(text[at])) return {};
  std::size_t end = at + 1;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  return text.substr(at, end - at);
}

// A document starts with an XML declaration or the <speak> root, after
// blanks and a byte-order mark.
bool HasSpeakRoot(std::string_view text) {
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::string_view rest = text.substr(at);
  if (rest.substr(0, 5) == "<?xml") return true;
  if (rest.substr(0, 6) != "<speak") return false;
  return rest.size() == 6 || IsBlank(rest[6]) || rest[6] == '>' || rest[6] == '/';
}

// In a text with a <speak> root every "<" before a name is markup; in plain
// text only the tags of known elements are, so that "a<b" stays text.
bool StartsMarkup(std::string_view text, std::size_t at, bool rooted) {
  const std::string_view rest = text.substr(at);
  if (rest.substr(0, 4) == "<!--") return true;
  if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) return rooted;
  const std::size_t name_at = at + (rest.size() > 1 && rest[1] == '/' ? 2 : 1);
  const std::string_view name = NameAt(text, name_at);
  if (name.empty()) return false;
  if (rooted) return true;
  const std::size_t after = name_at + name.size();
  const bool ends_name = after >= text.size() || IsBlank(text[after]) || text[after] == '>' || text[after] == '/';
  return ends_name && IsKnownElement(name);
}

// The farthest a reference's ";" may stand from its "&".
constexpr std::size_t kReferenceReach = 12;

// The five predefined entities and character references. The ";" is looked
// for only as far as a reference can reach: a text of stray "&" without one
// would otherwise be searched to its end for each.
bool IsReference(std::string_view text, std::size_t at) {
  const std::size_t semicolon = text.substr(at, kReferenceReach + 1).find(';');
  if (semicolon == std::string_view::npos) return false;
  const std::string_view body = text.substr(at + 1, semicolon - 1);
  if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") return true;
  if (body.size() < 2 || body[0] != '#') return false;
  const bool hex = body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  return std::all_of(digits.begin(), digits.end(), [hex](char c) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  });
}

// Where the markup starting at `at` ends (one past its last byte); the end
// of the text when it is not closed, which expat then reports.
std::size_t MarkupEnd(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  std::string_view closer;
  if (rest.substr(0, 4) == "<!--") closer = "-->";
  else if (rest.substr(0, 9) == "<![CDATA[") closer = "]]>";
  else if (rest.substr(0, 2) == "<?") closer = "?>";
  if (!closer.empty()) {
    const std::size_t found = text.find(closer, at + 2);
    return found == std::string_view::npos ? text.size() : found + closer.size();
  }
  char quote = '\0';
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != '\0') {
      if (c == quote) quote = '\0';
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    } else if (c == '<') {
      return i;  // a tag without its ">": the next one starts here
    }
  }
  return text.size();
}

}  // namespace

bool IsKnownElement(std::string_view name) {
  return std::find(kKnownElements.begin(), kKnownElements.end(), name) != kKnownElements.end();
}

Document::Document(std::string_view source, ErrorList& errors, const AbortCheck& abort)
    : source_size_(static_cast<int>(source.size())) {
  text_.reserve(source.size() + 32);
  Build(source, errors, abort);
}

void Document::Build(std::string_view source, ErrorList& errors, const AbortCheck& abort) {
  const bool rooted = HasSpeakRoot(source);
  if (!rooted) Replace(0, 0, "<speak>");
  std::size_t at = 0;
  std::size_t next_check = 0;
  while (at < source.size()) {
    if (at >= next_check) {
      if (abort.Requested()) {
        aborted_ = true;
        return;
      }
      next_check = at + kAbortStride;
    }
    const char c = source[at];
    if (c == '<' && StartsMarkup(source, at, rooted)) {
      const std::size_t end = MarkupEnd(source, at);
      text_.append(source.substr(at, end - at));
      at = end;
    } else if (c == '<') {
      errors.Warn(static_cast<int>(at), NXSSML_ERR_STRAY_CHARACTER, "\"<\" is not markup, spoken as text");
      Replace(static_cast<int>(at), 1, "&lt;");
      ++at;
    } else if (c == '&' && !IsReference(source, at)) {
      errors.Warn(static_cast<int>(at), NXSSML_ERR_STRAY_CHARACTER, "\"&\" is not a reference, spoken as text");
      Replace(static_cast<int>(at), 1, "&amp;");
      ++at;
    } else {
      text_.push_back(c);
      ++at;
    }
  }
  if (!rooted) Replace(static_cast<int>(source.size()), 0, "</speak>");
}

void Document::Replace(int source_at, int source_length, std::string_view with) {
  edits_.push_back({static_cast<long>(text_.size()), static_cast<long>(with.size()), source_at, source_length});
  text_.append(with);
}

// Edits are appended as the document grows, so they are sorted by their
// document start and a lookup is a binary search: a text with tens of
// thousands of escapes is looked up at every text event of its parse.
int Document::SourceOffset(long offset) const {
  const auto after = std::upper_bound(edits_.begin(), edits_.end(), offset, [this](long at, const Edit& edit) {
    ++edits_examined_;
    return at < edit.document_start;
  });
  if (after == edits_.begin()) return static_cast<int>(std::clamp<long>(offset, 0, source_size_));
  const Edit& edit = *(after - 1);
  if (offset < edit.document_start + edit.document_length) return edit.source_start;
  const long delta = (edit.source_start + edit.source_length) - (edit.document_start + edit.document_length);
  return static_cast<int>(std::clamp<long>(offset + delta, 0, source_size_));
}

}  // namespace nxssml
