// What each SSML element does to the segments.
#include <cstdio>
#include <string>
#include <string_view>

#include "nxssml_attributes.h"
#include "nxssml_audio.h"
#include "nxssml_parser.h"
#include "nxssml_settings.h"
#include "nxssml_speakers.h"

namespace nxssml {
namespace {

constexpr char kEffectSuffix[] = "_effect";
constexpr int kDefaultBreakMs = 500;  // a break with neither time nor strength: "medium"

// `attributes` is expat's null-terminated list of name, value pairs; this returns the value of the
// first pair with a matching name, or null.
const char* Attribute(const char** attributes, std::string_view name) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (name == attributes[i]) return attributes[i + 1];
  }
  return nullptr;
}

std::string Quoted(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + std::string(value) + "\"";
}

// A fatal entry makes ErrorList::HasFatal true, so Parse returns no segments at all for this
// document.
void BadAttribute(ParseState& state, std::string_view element, std::string_view name, std::string_view value) {
  state.errors->Fatal(state.EventStart(), NXSSML_ERR_BAD_ATTRIBUTE,
                      "<" + std::string(element) + "> has a bad value " + Quoted(name, value));
}

void AppendTag(ParseState& state, const Frame& frame, const std::string& tag) {
  state.builder->AppendTag(tag, state.EventStart(), state.EventEnd(), frame.voice, frame.volume, frame.voice_depth);
}

// A zero or negative time gives only a word boundary, for example when a sentence pause has been
// set to 0.
void AppendPause(ParseState& state, const Frame& frame, int milliseconds) {
  if (milliseconds <= 0) {
    state.builder->AppendBoundary(state.EventStart(), state.EventEnd());
    return;
  }
  char tag[48];
  // %05d pads to five digits, so 500 becomes "00500"; longer values print all their digits, which
  // still fit the buffer.
  std::snprintf(tag, sizeof tag, "<nxml_pause time=\"%05d\"/>", milliseconds);
  AppendTag(state, frame, tag);
}

VoiceChoice ChoiceOf(const Speaker& speaker, std::string_view effect) {
  return {speaker.name + std::string(effect), speaker.type, speaker.lang, speaker.version};
}

// name picks an installed voice (an "_effect<N>" suffix is kept in the
// speaker string); otherwise xml:lang and gender pick one.
void StartVoice(ParseState& state, Frame& frame, const char** attributes) {
  // The boundary ends the text before the voice changes. The depth goes up before any early
  // return, so it grows with every nested <voice>, even one whose voice is not found.
  state.builder->AppendBoundary(state.EventStart(), state.EventEnd());
  ++frame.voice_depth;
  const char* name = Attribute(attributes, "name");
  const char* language = Attribute(attributes, "xml:lang");
  const char* gender = Attribute(attributes, "gender");
  const char* gender_code = "";
  if (gender != nullptr && !ReadGender(gender, &gender_code)) return BadAttribute(state, "voice", "gender", gender);
  std::optional<Speaker> speaker;
  std::string_view effect;
  std::string wanted;
  if (name != nullptr) {
    const std::string_view full = name;
    // Only the first "_effect" splits the name: "anna_effect2" looks up "anna" and keeps
    // "_effect2". Without a suffix, substr(0, npos) is the whole name and the effect stays empty.
    const std::size_t suffix = full.find(kEffectSuffix);
    effect = suffix == std::string_view::npos ? std::string_view() : full.substr(suffix);
    speaker = FindSpeakerByName(full.substr(0, suffix));
    wanted = Quoted("name", name);
  } else if (language != nullptr || gender != nullptr) {
    // A missing xml:lang is passed as an empty string, and with no gender the gender code stays
    // empty.
    speaker = FindSpeakerBy(language != nullptr ? language : "", gender_code);
    wanted = Quoted("xml:lang", language != nullptr ? language : "") + " " + Quoted("gender", gender != nullptr ? gender : "");
  } else {
    state.errors->Warn(state.EventStart(), NXSSML_ERR_MISSING_ATTRIBUTE, "<voice> names no voice, the current one goes on");
    return;
  }
  if (!speaker) {
    state.errors->Warn(state.EventStart(), NXSSML_ERR_UNKNOWN_VOICE, "no installed voice fits " + wanted + ", the current one goes on");
    return;
  }
  // The frame is a copy of the parent's, so on any early return the parent's voice simply goes on.
  frame.voice = ChoiceOf(*speaker, effect);
}

void StartMark(ParseState& state, const Frame& frame, const char** attributes) {
  const char* name = Attribute(attributes, "name");
  if (name == nullptr) {
    state.errors->Warn(state.EventStart(), NXSSML_ERR_MISSING_ATTRIBUTE, "<mark> without a name is skipped");
    return;
  }
  std::string kept = name;
  for (char& c : kept) {
    if (c == '"' || c == '<' || c == '>') c = '_';  // the engine tag must stay one tag
  }
  AppendTag(state, frame, "<nxml_mark name=\"" + kept + "\"/>");
}

// time wins over strength; with neither, the pause is kDefaultBreakMs.
void StartBreak(ParseState& state, const Frame& frame, const char** attributes) {
  int milliseconds = kDefaultBreakMs;
  if (const char* time = Attribute(attributes, "time")) {
    if (!ReadTime(time, &milliseconds)) return BadAttribute(state, "break", "time", time);
  } else if (const char* strength = Attribute(attributes, "strength")) {
    if (!ReadStrength(strength, &milliseconds)) return BadAttribute(state, "break", "strength", strength);
  }
  AppendPause(state, frame, milliseconds);
}

// Only the volume can be carried per segment; the engines take rate and
// pitch per request, not inline.
void StartProsody(ParseState& state, Frame& frame, const char** attributes) {
  if (const char* volume = Attribute(attributes, "volume")) {
    // The volume is written into this frame, so the elements inside it inherit it through their
    // copies of the frame.
    if (!ReadVolume(volume, &frame.volume)) return BadAttribute(state, "prosody", "volume", volume);
  }
  for (const char* ignored : {"rate", "pitch"}) {
    if (const char* value = Attribute(attributes, ignored)) {
      state.errors->Warn(state.EventStart(), NXSSML_ERR_IGNORED_PROSODY,
                         "<prosody> " + Quoted(ignored, value) + " is not supported by the engine, ignored");
    }
  }
}

void StartSub(ParseState& state, Frame& frame, const char** attributes) {
  const char* alias = Attribute(attributes, "alias");
  if (alias == nullptr) {
    state.errors->Warn(state.EventStart(), NXSSML_ERR_MISSING_ATTRIBUTE, "<sub> without an alias, its text is spoken");
    return;
  }
  // With skip_content set, the text and elements inside <sub> are neither spoken nor handled,
  // because the expat handlers check it.
  frame.skip_content = true;
  const int start = state.EventStart();
  const std::string_view spoken = alias;
  // The alias stands for the whole element, which ends later; mapping it to
  // the start tag keeps its words inside the element.
  state.builder->AppendText(spoken, start, state.EventEnd() - start, false, frame.voice, frame.volume,
                            frame.voice_depth);
}

// The file is handed over as a copy; when it cannot be read the element's
// content is spoken instead.
bool InsertFile(ParseState& state, const Frame& frame, const char* element, const char* source, int type_code) {
  const std::string copy = CopyToTemporary(source);
  // An empty path from CopyToTemporary means the file could not be copied.
  if (copy.empty()) {
    state.errors->Warn(state.EventStart(), NXSSML_ERR_AUDIO_UNREADABLE,
                       "<" + std::string(element) + "> cannot read " + Quoted("src", source) + ", its content is spoken");
    return false;
  }
  state.builder->AddInserted(type_code, copy, element, state.EventStart(), state.EventEnd(), true, frame.voice,
                             frame.volume, frame.voice_depth);
  return true;
}

void StartAudio(ParseState& state, Frame& frame, const char** attributes) {
  const char* source = Attribute(attributes, "src");
  if (source == nullptr) {
    state.errors->Warn(state.EventStart(), NXSSML_ERR_MISSING_ATTRIBUTE, "<audio> without src, its content is spoken");
    return;
  }
  // Content is skipped only when the file went in; otherwise a boundary is added and the element's
  // text is spoken.
  frame.skip_content = InsertFile(state, frame, "audio", source, NXSSML_TYPE_FILE);
  if (!frame.skip_content) state.builder->AppendBoundary(state.EventStart(), state.EventEnd());
}

// <prompt number="N"/>, <prompt name="X"/>, <prompt src="F"/> and
// <prompt src="F" type="background"/>; type="skip" inserts nothing.
void StartPrompt(ParseState& state, Frame& frame, const char** attributes) {
  // skip_content is set first, so an error or a skip still hides the content; only an unreadable
  // src turns it back off.
  frame.skip_content = true;
  const char* type = Attribute(attributes, "type");
  const std::string_view kind = type != nullptr ? type : "";
  const auto insert = [&](int code, const char* text) {
    state.builder->AddInserted(code, text, "prompt", state.EventStart(), state.EventEnd(), false, frame.voice,
                               frame.volume, frame.voice_depth);
  };
  // type="skip" still adds a segment, a skip segment with empty text.
  if (kind == "skip") return insert(NXSSML_TYPE_SKIP, "");
  // Any type other than empty, "skip" or "background" is fatal.
  if (!kind.empty() && kind != "background") return BadAttribute(state, "prompt", "type", kind);
  if (const char* source = Attribute(attributes, "src")) {
    frame.skip_content = InsertFile(state, frame, "prompt", source, kind == "background" ? NXSSML_TYPE_BACKGROUND : NXSSML_TYPE_FILE);
  } else if (const char* number = Attribute(attributes, "number")) {
    insert(NXSSML_TYPE_PROMPT_NUMBER, number);
  } else if (const char* name = Attribute(attributes, "name")) {
    insert(NXSSML_TYPE_PROMPT_NAME, name);
  } else {
    // With none of the three attributes the parse fails, since the entry is fatal.
    state.errors->Fatal(state.EventStart(), NXSSML_ERR_MISSING_ATTRIBUTE, "<prompt> needs src, number or name");
  }
}

}  // namespace

// `frame` is the new element's own frame, copied from its parent; whatever is set in it holds for
// the element's content.
void StartElement(ParseState& state, Frame& frame, const char** attributes) {
  const std::string& name = frame.name;
  if (name == "speak" || name == "say-as" || name == "emphasis" || name == "phoneme" || name == "lang" ||
      name == "w" || name == "token") {
    return;  // their text is spoken as it stands
  }
  if (name == "voice") return StartVoice(state, frame, attributes);
  if (name == "mark") return StartMark(state, frame, attributes);
  if (name == "break") return StartBreak(state, frame, attributes);
  if (name == "prosody") return StartProsody(state, frame, attributes);
  if (name == "sub") return StartSub(state, frame, attributes);
  if (name == "audio") return StartAudio(state, frame, attributes);
  if (name == "prompt") return StartPrompt(state, frame, attributes);
  if (name == "s" || name == "p") {
    // These flags are what EndElement reads to add the sentence or paragraph pause.
    frame.sentence = name == "s";
    frame.paragraph = name == "p";
    state.builder->AppendBoundary(state.EventStart(), state.EventEnd());
    return;
  }
  if (name == "desc" || name == "meta" || name == "metadata" || name == "lexicon") {
    // The content of these elements is never spoken.
    frame.skip_content = true;
    return;
  }
  // Unknown elements are kept transparent, and only a warning is recorded.
  state.errors->Warn(state.EventStart(), NXSSML_ERR_UNKNOWN_ELEMENT, "unknown element <" + name + ">, its text is spoken");
}

// `frame` is the closing element's frame, already popped from the stack.
void EndElement(ParseState& state, const Frame& frame) {
  if (frame.sentence || frame.paragraph) {
    const StructurePauses pauses = CurrentStructurePauses();
    // A <p> takes the paragraph pause and an <s> the sentence pause; a pause set to 0 gives just a
    // boundary.
    AppendPause(state, frame, frame.paragraph ? pauses.paragraph_ms : pauses.sentence_ms);
  } else if (frame.name == "voice") {
    // Ends the last word before the end tag, so that it maps to the word
    // and not to the tag.
    state.builder->AppendBoundary(state.EventStart(), state.EventEnd());
  }
}

void ElementText(ParseState& state, const char* data, int length) {
  // The innermost open element's frame decides the voice, volume and level of the text.
  const Frame& frame = state.frames.back();
  const int start = state.EventStart();
  // The text counts as literal only when its source span is as long as the data. An entity such as
  // "&amp;" spans 5 source bytes for 1 data byte, so it is mapped as a whole.
  const int source_length = state.EventEnd() - start;
  const bool in_code_page =
      state.builder->AppendText(std::string_view(data, static_cast<std::size_t>(length)), start, source_length,
                                source_length == length, frame.voice, frame.volume, frame.voice_depth);
  // warned_conversion limits this to one warning per parse.
  if (!in_code_page && !state.warned_conversion) {
    state.warned_conversion = true;
    state.errors->Warn(start, NXSSML_ERR_CONVERSION, "text could not be converted to the engine's code page, passed as UTF-8");
  }
}

}  // namespace nxssml
