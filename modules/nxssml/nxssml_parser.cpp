#include "nxssml_parser.h"

#include <cstring>
#include <memory>

#include "nxssml_log.h"

namespace nxssml {
namespace {

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& state = *static_cast<ParseState*>(user);
  Frame frame = state.frames.back();
  frame.name = name;
  frame.sentence = frame.paragraph = false;
  if (!frame.skip_content) StartElement(state, frame, attributes);
  state.frames.push_back(std::move(frame));
}

void XMLCALL OnEnd(void* user, const XML_Char* /*name*/) {
  auto& state = *static_cast<ParseState*>(user);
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
  if (request.engine != nullptr) root.voice.speaker.assign(request.engine->szSpeaker, strnlen(request.engine->szSpeaker, sizeof request.engine->szSpeaker));
  root.voice.type = request.type != nullptr ? request.type : "";
  root.voice.lang = request.lang != nullptr ? request.lang : "";
  root.voice.version = request.version != nullptr ? request.version : "";
  return root;
}

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

int ParseState::EventStart() const { return document->SourceOffset(XML_GetCurrentByteIndex(parser)); }

int ParseState::EventEnd() const {
  return document->SourceOffset(XML_GetCurrentByteIndex(parser) + XML_GetCurrentByteCount(parser));
}

bool Parse(const ParseRequest& request, ErrorList& errors, ParseResult* result) {
  const std::string_view source = request.text;
  const Document document(source, errors);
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
  const std::string& text = document.text();
  if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
    const XML_Error code = XML_GetErrorCode(parser.get());
    errors.Fatal(document.SourceOffset(XML_GetCurrentByteIndex(parser.get())), NXSSML_ERR_XML_BASE + code,
                 XML_ErrorString(code));
  }
  if (errors.HasFatal()) return false;
  result->segments = builder.TakeSegments();
  result->pairs = builder.pairs();
  result->source_length = static_cast<int>(source.size());
  result->parsed_length = builder.parsed_length();
  NXSSML_LOG_D("px_ssml_ft_v3 : %zu segments, %zu pairs", result->segments.size(), result->pairs.size());
  return true;
}

}  // namespace nxssml
