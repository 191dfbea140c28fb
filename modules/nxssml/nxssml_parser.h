// One parse: the caller's text through expat into segments and pairs.
#pragma once

#include <expat.h>

#include <string>
#include <vector>

#include "nxapi/nxapi_engine.h"
#include "nxssml_builder.h"
#include "nxssml_errors.h"
#include "nxssml_source.h"

namespace nxssml {

struct ParseRequest {
  const char* text;
  const ENGINE_INFO* engine;  // the handle's voice: what is spoken outside <voice>
  const char* type;
  const char* lang;
  const char* version;
};

struct ParseResult {
  std::vector<Segment> segments;
  std::vector<NXSSML_POSITION_PAIR> pairs;
  int source_length = 0;
  int parsed_length = 0;
};

// Parses; entries go to `errors`. Returns false when the text cannot be
// spoken (a fatal entry), leaving `result` empty.
bool Parse(const ParseRequest& request, ErrorList& errors, ParseResult* result);

// What an open element passes on to its content.
struct Frame {
  std::string name;
  VoiceChoice voice;
  int volume = -1;
  int voice_depth = 0;
  bool skip_content = false;  // alias spoken, audio inserted, metadata
  bool sentence = false;      // ends with the structure pause of an s or p
  bool paragraph = false;
};

// The state the element handlers work on.
struct ParseState {
  XML_Parser parser = nullptr;
  const Document* document = nullptr;
  ErrorList* errors = nullptr;
  SegmentBuilder* builder = nullptr;
  std::vector<Frame> frames;
  bool warned_conversion = false;

  // The current event's span in the caller's text.
  int EventStart() const;
  int EventEnd() const;
};

// Element handlers (nxssml_elements.cpp). `attributes` is expat's list of
// name/value pairs; `frame` is already a copy of the parent's.
void StartElement(ParseState& state, Frame& frame, const char** attributes);
void EndElement(ParseState& state, const Frame& frame);
void ElementText(ParseState& state, const char* data, int length);

}  // namespace nxssml
