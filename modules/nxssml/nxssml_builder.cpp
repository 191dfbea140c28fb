#include "nxssml_builder.h"

#include <algorithm>

#include "nxssml_convert.h"

namespace nxssml {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Engines take "<" for the start of one of their tags and skip up to the
// next ">"; a "<" that is text is spoken as the angle quotation mark.
Converted EngineSafe(Converted text, bool utf8) {
  if (text.bytes.find('<') == std::string::npos) return text;
  constexpr std::string_view kAngleUtf8 = "\xE2\x80\xB9";
  constexpr char kAngleSingleByte = '\x8B';  // the same mark in the Windows code pages
  Converted safe;
  safe.as_utf8 = text.as_utf8;
  for (std::size_t i = 0; i < text.bytes.size(); ++i) {
    const std::string_view with = text.bytes[i] != '<' ? std::string_view(&text.bytes[i], 1)
                                  : (utf8 || text.as_utf8) ? kAngleUtf8 : std::string_view(&kAngleSingleByte, 1);
    safe.bytes.append(with);
    safe.source_of.insert(safe.source_of.end(), with.size(), text.source_of[i]);
  }
  return safe;
}

}  // namespace

void SegmentBuilder::StartSegment() {
  if (!segments_.empty()) ++parsed_;  // the byte between two segments
  segments_.emplace_back();
  segments_.back().offset = parsed_;
}

Segment& SegmentBuilder::OpenText(const VoiceChoice& voice, int volume, int level) {
  if (!text_open_ || !(segments_.back().voice == voice)) {
    StartSegment();
    Segment& segment = segments_.back();
    segment.voice = voice;
    segment.element = voice.speaker.find("_effect") != std::string::npos ? voice.speaker : "speak";
    segment.volume = volume;
    segment.level = level;
    text_open_ = true;
  }
  return segments_.back();
}

void SegmentBuilder::AddPair(int source, int parsed) {
  if (!pairs_.empty()) {
    const NXSSML_POSITION_PAIR& last = pairs_.back();
    if (source < last.nSource || (source == last.nSource && parsed == last.nParsed)) return;
  }
  // Two pairs of one parsed offset (an element that lays nothing out): the
  // first ends the stretch before it, the second starts the one after.
  pairs_.push_back({source, parsed});
}

void SegmentBuilder::AddBytes(std::string_view bytes, bool spoken) {
  Segment& segment = segments_.back();
  segment.text.append(bytes);
  parsed_ += static_cast<int>(bytes.size());
  if (spoken) segment.spoken = true;
}

bool SegmentBuilder::AppendText(std::string_view utf8, int source_start, int source_length, bool literal,
                                const VoiceChoice& voice, int volume, int level) {
  if (utf8.empty()) return true;
  OpenText(voice, volume, level);
  const Converted converted = EngineSafe(ConvertText(utf8, code_page_), ReadsUtf8(code_page_));
  const int start = parsed_;
  const int count = static_cast<int>(converted.bytes.size());
  AddPair(source_start, start);
  if (literal) {
    // Pairs on both sides of every character whose length changed, so that
    // the stretches between pairs map one to one.
    auto delta = [&](int k) { return converted.source_of[static_cast<std::size_t>(k)] - k; };
    for (int k = 1; k < count; ++k) {
      const bool changes_here = delta(k) != delta(k - 1);
      const bool changes_next = k + 1 < count && delta(k + 1) != delta(k);
      if (changes_here || changes_next) AddPair(source_start + converted.source_of[static_cast<std::size_t>(k)], start + k);
    }
  }
  const bool spoken = std::any_of(converted.bytes.begin(), converted.bytes.end(), [](char c) { return !IsBlank(c); });
  AddBytes(converted.bytes, spoken);
  AddPair(source_start + source_length, parsed_);
  return !converted.as_utf8;
}

void SegmentBuilder::AppendTag(std::string_view tag, int start, int end, const VoiceChoice& voice, int volume,
                               int level) {
  OpenText(voice, volume, level);
  AddPair(start, parsed_);
  AddBytes(tag, true);
  AddPair(end, parsed_);
}

void SegmentBuilder::AppendBoundary(int start, int end) {
  if (!text_open_) return;
  const std::string& text = segments_.back().text;
  if (text.empty() || IsBlank(text.back())) return;
  AddPair(start, parsed_);
  AddBytes(" ", false);
  AddPair(end, parsed_);
}

void SegmentBuilder::AddInserted(int type_code, std::string_view text, std::string_view element, int start,
                                 int end, bool temporary, const VoiceChoice& voice, int volume, int level) {
  text_open_ = false;
  StartSegment();
  Segment& segment = segments_.back();
  segment.text.assign(text);
  segment.element.assign(element);
  segment.type_code = type_code;
  segment.temporary = temporary;
  segment.voice = voice;
  segment.volume = volume;
  segment.level = level;
  segment.spoken = true;
  AddPair(start, parsed_);
  ++parsed_;
  AddPair(end, parsed_);
}

std::vector<Segment> SegmentBuilder::TakeSegments() {
  std::vector<Segment> kept;
  for (Segment& segment : segments_) {
    if (segment.spoken) kept.push_back(std::move(segment));
  }
  segments_.clear();
  text_open_ = false;
  return kept;
}

}  // namespace nxssml
