/*
 * Rewrites a message's SSML for the plug-in in one left-to-right pass, and builds plain SSML for
 * characters, keys and sound icons. NumberMarks copies the text, passing well-formed references
 * and markup through, escaping a stray "&" or "<", and putting a running number in place of each
 * mark's name while keeping the name in mark_names. The scanners it calls only measure and never
 * change the text.
 */
#include "ssml_marks.h"

#include <optional>

namespace sd_lorvane {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any byte from 0x80 up passes, so UTF-8 names are taken whole; digits, "-" and "." may only
// follow the first byte.
bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the entity or character reference at `at` ("&amp;",
// "&#65;", "&#x41;"), or 0 when "&" starts none.
std::size_t ReferenceLength(std::string_view text, std::size_t at) {
  // "&amp;" gives 5, "&#x41;" gives 6, and the "&T" of "AT&T" gives 0 for want of ";". Any
  // name-shaped entity is taken, not only the five predefined ones.
  std::size_t pos = at + 1;
  if (pos < text.size() && text[pos] == '#') {
    ++pos;
    const bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');
    if (hex) ++pos;
    const std::size_t digits_at = pos;
    while (pos < text.size() && (hex ? IsHexDigit(text[pos]) : IsDigit(text[pos]))) ++pos;
    if (pos == digits_at) return 0;
  } else {
    if (pos >= text.size() || !IsNameStart(text[pos])) return 0;
    while (pos < text.size() && IsNameChar(text[pos])) ++pos;
  }
  return pos < text.size() && text[pos] == ';' ? pos + 1 - at : 0;
}

// A tag, a comment, a declaration or a processing instruction at `at`
// (which holds "<"): its length, or nothing when "<" starts none of them.
std::optional<std::size_t> MarkupLength(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  // A comment runs to its "-->", with any "<" or ">" inside it.
  if (rest.substr(0, 4) == "<!--") {
    const std::size_t end = rest.find("-->", 4);
    if (end == std::string_view::npos) return std::nullopt;
    return end + 3;
  }
  std::size_t name_at = 1;
  // After "</", "<?" or "<!" a name must start, so "</mark>" and "<?xml ...?>" are markup but "<
  // b" and "<3" are not.
  if (rest.size() > 1 && (rest[1] == '/' || rest[1] == '?' || rest[1] == '!')) name_at = 2;
  if (name_at >= rest.size() || !IsNameStart(rest[name_at])) return std::nullopt;
  // The tag ends at the first ">" outside a quoted attribute value.
  char quote = 0;
  for (std::size_t pos = name_at; pos < rest.size(); ++pos) {
    const char c = rest[pos];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '<') {
      return std::nullopt;
    } else if (c == '>') {
      return pos + 1;
    }
  }
  return std::nullopt;
}

// Read from just after "<", so "</mark>" gives an empty name and is never taken for a mark.
std::string_view TagName(std::string_view tag) {
  std::size_t pos = 1;
  while (pos < tag.size() && IsNameChar(tag[pos])) ++pos;
  return tag.substr(1, pos - 1);
}

// Where the value of the attribute `name` stands inside `tag` (without its
// quotes); npos when it has none.
struct AttributeSpan {
  std::size_t begin = std::string_view::npos;
  std::size_t end = std::string_view::npos;
};

// Walks name="value" pairs after the tag name and gives up at the first thing that is not one
// ("/", ">", an unquoted value, a missing "="). For `<mark name='x'/>` the span is just x.
AttributeSpan FindAttribute(std::string_view tag, std::string_view name) {
  std::size_t pos = 1 + TagName(tag).size();
  while (pos < tag.size()) {
    while (pos < tag.size() && IsBlank(tag[pos])) ++pos;
    const std::size_t name_at = pos;
    while (pos < tag.size() && IsNameChar(tag[pos])) ++pos;
    const std::string_view found = tag.substr(name_at, pos - name_at);
    if (found.empty()) return {};
    while (pos < tag.size() && IsBlank(tag[pos])) ++pos;
    if (pos >= tag.size() || tag[pos] != '=') return {};
    ++pos;
    while (pos < tag.size() && IsBlank(tag[pos])) ++pos;
    if (pos >= tag.size() || (tag[pos] != '"' && tag[pos] != '\'')) return {};
    const char quote = tag[pos];
    const std::size_t value_at = pos + 1;
    const std::size_t value_end = tag.find(quote, value_at);
    if (value_end == std::string_view::npos) return {};
    if (found == name) return {value_at, value_end};
    pos = value_end + 1;
  }
  return {};
}

// The five predefined entities back to their characters, for a mark name as
// the client wrote it.
std::string Unescape(std::string_view value) {
  struct Entity {
    std::string_view text;
    char character;
  };
  constexpr Entity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // Numeric references like "&#65;" stay as written; only the five in kEntities are turned back.
  for (std::size_t pos = 0; pos < value.size();) {
    bool replaced = false;
    for (const Entity& entity : kEntities) {
      if (value.substr(pos, entity.text.size()) == entity.text) {
        out.push_back(entity.character);
        pos += entity.text.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(value[pos++]);
  }
  return out;
}

bool HasSpeakRoot(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::string_view rest = text.substr(at);
  // An XML declaration counts as a root.
  if (rest.substr(0, 5) == "<?xml") return true;
  if (rest.substr(0, 6) != "<speak") return false;
  // A blank, ">", "/" or the end must follow "<speak", so "<speaker>" counts as unrooted.
  return rest.size() == 6 || IsBlank(rest[6]) || rest[6] == '>' || rest[6] == '/';
}

}  // namespace

NumberedSsml NumberMarks(std::string_view ssml, int first_number) {
  NumberedSsml result;
  const bool rooted = HasSpeakRoot(ssml);
  // Only the start is checked; an unrooted text gets "<speak>" before it and "</speak>" after it.
  if (!rooted) result.ssml = "<speak>";
  for (std::size_t pos = 0; pos < ssml.size();) {
    const char c = ssml[pos];
    if (c == '&') {
      const std::size_t length = ReferenceLength(ssml, pos);
      // Valid references are copied as they are, so nothing is escaped twice.
      if (length == 0) {
        result.ssml += "&amp;";
        ++pos;
      } else {
        result.ssml.append(ssml.substr(pos, length));
        pos += length;
      }
      continue;
    }
    if (c != '<') {
      result.ssml.push_back(c);
      ++pos;
      continue;
    }
    const std::optional<std::size_t> length = MarkupLength(ssml, pos);
    if (!length) {
      result.ssml += "&lt;";
      ++pos;
      continue;
    }
    const std::string_view tag = ssml.substr(pos, *length);
    pos += *length;
    const AttributeSpan name = TagName(tag) == "mark" ? FindAttribute(tag, "name") : AttributeSpan{};
    if (name.begin == std::string_view::npos) {
      result.ssml.append(tag);
      continue;
    }
    // With first_number 5, `<mark name="a&amp;b"/>` then `<mark name="c"/>` become name="5" and
    // name="6", and mark_names holds "a&b" and "c"; the tag around the value, quotes included, is
    // kept.
    const int number = first_number + static_cast<int>(result.mark_names.size());
    result.mark_names.push_back(Unescape(tag.substr(name.begin, name.end - name.begin)));
    result.ssml.append(tag.substr(0, name.begin));
    result.ssml += std::to_string(number);
    result.ssml.append(tag.substr(name.end));
  }
  if (!rooted) result.ssml += "</speak>";
  return result;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

std::string ProtocolSafeName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Bytes from 0x80 up stay, so UTF-8 names pass; C0 controls and DEL become blanks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return out;
}

}  // namespace sd_lorvane

namespace sd_lorvane {

namespace {

// "shift_a", "kp-enter", "new-message" as words.
std::string NameAsWords(std::string_view name) {
  // "kp-enter" becomes "kp enter".
  std::string words(name);
  for (char& c : words) {
    if (c == '_' || c == '-') c = ' ';
  }
  return words;
}

}  // namespace

NumberedSsml MessageSsml(MessageKind kind, std::string_view data, int first_number) {
  switch (kind) {
    case MessageKind::kText:
      return NumberMarks(data, first_number);
    case MessageKind::kChar:
      return {"<speak>" + EscapeText(data) + "</speak>", {}};
    case MessageKind::kKey:
    case MessageKind::kSoundIcon: {
      // A key that is itself a separator ("-", "_") is kept as it is.
      const bool separator_only = data.find_first_not_of("-_") == std::string_view::npos;
      return {"<speak>" + EscapeText(separator_only ? std::string(data) : NameAsWords(data)) + "</speak>", {}};
    }
  }
  // Only for a value outside the four kinds: empty SSML, no marks.
  return {};
}

}  // namespace sd_lorvane
