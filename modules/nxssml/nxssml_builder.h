// Lays the parsed text out as segments and records where each stretch of
// it came from in the caller's text (the position pairs).
//
// The parsed text is the segments' texts one after the other, with one
// unused byte between two segments so that the end of one and the start of
// the next never share an offset. Inserted audio takes one byte of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modules/nxssml.h"

namespace nxssml {

struct VoiceChoice {
  std::string speaker;  // the speaker string, with any "_effect<N>" suffix
  std::string type;
  std::string lang;
  std::string version;
  bool operator==(const VoiceChoice&) const = default;
};

struct Segment {
  std::string text;
  int offset = 0;
  VoiceChoice voice;
  std::string element;
  int type_code = NXSSML_TYPE_TEXT;
  int level = 0;
  int volume = -1;
  bool temporary = false;
  bool spoken = false;  // a text segment with something to say or a tag
};

class SegmentBuilder {
 public:
  explicit SegmentBuilder(int code_page) : code_page_(code_page) {}

  // Text of source bytes [source_start, source_start + source_length); a
  // `literal` stretch (the UTF-8 is the source's own bytes) is mapped byte
  // by byte, anything else (a reference, an alias) as a whole. Returns
  // false when it had to stay UTF-8 for want of a code page conversion.
  bool AppendText(std::string_view utf8, int source_start, int source_length, bool literal,
                  const VoiceChoice& voice, int volume, int level);

  // An engine tag (mark, pause) standing for source [start, end).
  void AppendTag(std::string_view tag, int start, int end, const VoiceChoice& voice, int volume, int level);

  // A word boundary standing for an element at source [start, end).
  void AppendBoundary(int start, int end);

  // A segment of its own: audio to insert, a prompt, or a skip.
  void AddInserted(int type_code, std::string_view text, std::string_view element, int start, int end,
                   bool temporary, const VoiceChoice& voice, int volume, int level);

  // The segments with something to speak, and the pairs.
  std::vector<Segment> TakeSegments();
  const std::vector<NXSSML_POSITION_PAIR>& pairs() const { return pairs_; }
  int parsed_length() const { return parsed_; }

 private:
  Segment& OpenText(const VoiceChoice& voice, int volume, int level);
  void StartSegment();
  void AddPair(int source, int parsed);
  void AddBytes(std::string_view bytes, bool spoken);

  int code_page_;
  int parsed_ = 0;
  bool text_open_ = false;
  std::vector<Segment> segments_;
  std::vector<NXSSML_POSITION_PAIR> pairs_;
};

}  // namespace nxssml
