/*
 * Runs expat over the prepared document and turns its callbacks into segments. Parse builds a
 * Document from the caller's text, a SegmentBuilder for the engine's code page, and a ParseState
 * whose frame stack starts with the root frame. Expat's start, end and text handlers push and pop
 * frames, and they hand each event to the element code unless the enclosing frame skips its
 * content. FeedExpat feeds the document in chunks and checks for a stop request before each chunk.
 * Any fatal error, from expat or from an element, makes Parse return false without results.
 */
#include "nxssml_parser.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "nxssml_log.h"

namespace nxssml {
namespace {

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<ParseState*>(user);
  // The child starts as a copy of its parent, inheriting the voice, volume, level and skipping,
  // but not the sentence or paragraph flags.
  Frame frame = state.frames.back();
  frame.name = name;
  frame.sentence = frame.paragraph = false;
  // StartElement runs before the push, so state.frames.back() is still the parent while the
  // child's frame is filled in.
  if (!frame.skip_content) StartElement(state, frame, attributes);
  state.frames.push_back(std::move(frame));
}

void XMLCALL OnEnd(void* user, const XML_Char* /*name*/) {
  auto& state = *static_cast<ParseState*>(user);
  // The frame is copied before the pop, and the parent's skip_content decides. An element that
  // skips its own content, such as <sub>, still gets its EndElement call.
  const Frame frame = state.frames.back();
  state.frames.pop_back();
  if (!state.frames.back().skip_content) EndElement(state, frame);
}

void XMLCALL OnText(void* user, const XML_Char* data, int length) {
  auto& state = *static_cast<ParseState*>(user);
  if (!state.frames.back().skip_content) ElementText(state, data, length);
}

// The handle's voice speaks everything outside <voice>.
Frame RootFrame(const ParseRequest& request) {
  Frame root;
  root.name = "";
  // strnlen keeps the copy within szSpeaker even when the name fills the array without a
  // terminator.
  if (request.engine != nullptr) root.voice.speaker.assign(request.engine->szSpeaker, strnlen(request.engine->szSpeaker, sizeof request.engine->szSpeaker));
  root.voice.type = request.type != nullptr ? request.type : "";
  root.voice.lang = request.lang != nullptr ? request.lang : "";
  root.voice.version = request.version != nullptr ? request.version : "";
  return root;
}

// Document bytes expat reads between two questions whether to stop.
constexpr std::size_t kParseChunk = 64 * 1024;

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

// Expat's byte index is an offset in the document text; SourceOffset maps it back to the caller's
// text.
int ParseState::EventStart() const { return document->SourceOffset(XML_GetCurrentByteIndex(parser)); }

int ParseState::EventEnd() const {
  return document->SourceOffset(XML_GetCurrentByteIndex(parser) + XML_GetCurrentByteCount(parser));
}

// Feeds the document to expat a chunk at a time, so that a caller's stop
// ends a long parse between two chunks. False when expat failed (its error
// is reported here) or the parse was stopped.
bool FeedExpat(XML_Parser parser, const Document& document, const AbortCheck& abort, ErrorList& errors) {
  const std::string& text = document.text();
  std::size_t at = 0;
  do {
    if (abort.Requested()) {
      errors.Fatal(document.SourceOffset(static_cast<long>(at)), NXSSML_ERR_ABORTED, "the parse was stopped");
      return false;
    }
    // The do-while makes at least one call even for empty text: one final call with length 0, so
    // expat reports its own error.
    const std::size_t length = std::min(kParseChunk, text.size() - at);
    const bool last = at + length == text.size();
    if (XML_Parse(parser, text.data() + at, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_ERROR) {
      const XML_Error code = XML_GetErrorCode(parser);
      // Expat's error codes are reported offset by NXSSML_ERR_XML_BASE.
      errors.Fatal(document.SourceOffset(XML_GetCurrentByteIndex(parser)), NXSSML_ERR_XML_BASE + code,
                   XML_ErrorString(code));
      return false;
    }
    at += length;
  } while (at < text.size());
  return true;
}

bool Parse(const ParseRequest& request, ErrorList& errors, ParseResult* result) {
  const std::string_view source = request.text;
  const AbortCheck abort = CurrentAbortCheck();
  const Document document(source, errors, abort);
  if (document.aborted()) {
    errors.Fatal(0, NXSSML_ERR_ABORTED, "the parse was stopped");
    return false;
  }
  const int code_page = request.engine != nullptr ? request.engine->nCodePage : 0;
  SegmentBuilder builder(code_page);
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
  if (!parser) {
    errors.Fatal(0, NXSSML_ERR_MEMORY, "out of memory");
    return false;
  }
  ParseState state;
  state.parser = parser.get();
  state.document = &document;
  state.errors = &errors;
  state.builder = &builder;
  state.frames.push_back(RootFrame(request));
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  // HasFatal also catches fatal element errors that did not stop expat.
  if (!FeedExpat(parser.get(), document, abort, errors) || errors.HasFatal()) return false;
  result->segments = builder.TakeSegments();
  result->pairs = builder.pairs();
  result->source_length = static_cast<int>(source.size());
  result->parsed_length = builder.parsed_length();
  NXSSML_LOG_D("px_ssml_ft_v3 : %zu segments, %zu pairs", result->segments.size(), result->pairs.size());
  return true;
}

}  // namespace nxssml
