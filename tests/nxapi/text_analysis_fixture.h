// An SDK with the tone voices for the text analysis calls: the converter,
// the SSML parser and the qw wrapper in the working directory, two nx tone
// voices (English, German) and a qw tone voice.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "handle/voice_info.h"
#include "library_files.h"
#include "lorvane_test_paths.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {

// One answer of a single-text call, its buffer already released.
struct Analysed {
  int code;
  std::string text;  // empty when no text came back
  int length;
};

// The calls with their outputs kept in one place, so each test reads as a
// table of texts and answers. `call` gets the output length and text.
template <typename Call>
Analysed Answer(Call call) {
  char* out = nullptr;
  int length = -9;
  const int code = call(&length, &out);
  Analysed answer{code, out != nullptr ? std::string(out) : std::string(), length};
  NXAPI_FreeBuffer(out);
  return answer;
}

inline Analysed Phonemes(VOICE_INFO* handle, const std::string& text, int type, int format = 0, int cut = 0,
                         int len = -1) {
  return Answer([&](int* length, char** out) {
    return NXAPI_TextToPhoneme(handle, text.c_str(), len, type, format, length, out, cut);
  });
}

inline Analysed Pron(VOICE_INFO* handle, const std::string& text, int type, int len = -1) {
  return Answer(
      [&](int* length, char** out) { return NXAPI_TextToPron(handle, text.c_str(), len, type, 0, length, out); });
}

inline Analysed Transcription(VOICE_INFO* handle, const std::string& text, int type, int len = -1) {
  return Answer(
      [&](int* length, char** out) { return NXAPI_TextToTranscription(handle, text.c_str(), len, type, length, out); });
}

// NXAPI_TextToTranscriptionEx: the code and one text per segment (each
// checked against its length), the arrays released.
struct Segments {
  int code;
  std::vector<std::string> texts;
};

inline Segments TranscriptionEx(VOICE_INFO* handle, const std::string& text, int type) {
  int* lengths = nullptr;
  char** texts = nullptr;
  Segments answer{NXAPI_TextToTranscriptionEx(handle, text.c_str(), -1, type, &lengths, &texts), {}};
  for (int i = 0; i < answer.code; ++i) {
    answer.texts.emplace_back(texts[i] != nullptr ? texts[i] : "");
    EXPECT_EQ(static_cast<int>(answer.texts.back().size()), lengths[i]) << "segment " << i;
    NXAPI_FreeBuffer(texts[i]);
  }
  NXAPI_FreeBuffer(texts);
  NXAPI_FreeBuffer(lengths);
  return answer;
}

class TextAnalysisTest : public SdkTest {
 protected:
  void Start() {
    namespace fs = std::filesystem;
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    fs::copy_file(LORVANE_NXSSML_LIB, work_.path() / LibraryFile("libnxssml"));
    fs::copy_file(LORVANE_QW_TONE_LIB, work_.path() / LibraryFile("libqwttswrapper"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    tone_ = AddVoice("tone", "eng", LORVANE_TONE_ENG_LIB, 100, "en-us", "px");
    tone_de_ = AddVoice("tone-de", "ger", LORVANE_TONE_GER_LIB, 1100, "de-de", "px");
    qw_ = AddVoice("qwtone", "eng", nullptr, 100, "en-us", "qw");
    handle_ = HandleOn(tone_);
  }

  void TearDown() override {
    for (VOICE_INFO* handle : handles_) NXAPI_ReleaseHandle(handle);
  }

  // A voice whose engine module is a copy of `library` in a data root of its
  // own (qw voices run on the wrapper and need none); `ini` becomes its
  // tone.ini.
  ENGINE_INFO* AddVoice(const char* name, const char* lang, const char* library, int id, const char* iso,
                        const char* vendor, const std::string& ini = "") {
    namespace fs = std::filesystem;
    const fs::path root = scratch_.path() / name;
    fs::create_directories(root / "bin");
    if (library != nullptr) fs::copy_file(library, root / "bin" / LibraryFile(std::string("nx_") + lang));
    if (!ini.empty()) std::ofstream(root / "tone.ini") << ini;
    const int rate = std::string(vendor) == "qw" ? 22050 : 0;
    ENGINE_INFO* engine =
        NXAPI_AddNewEngineInfo(name, "f22", id, root.string().c_str(), lang, "F", 1252, iso, vendor, rate);
    EXPECT_NE(engine, nullptr) << name;
    return engine;
  }

  // A new handle bound to `engine` (none for null), released by the test.
  VOICE_INFO* HandleOn(ENGINE_INFO* engine) {
    VOICE_INFO* handle = NXAPI_CreateHandle();
    handles_.push_back(handle);
    if (engine != nullptr) {
      EXPECT_EQ(NXAPI_SetEngineHandle(handle, engine), 0);
    }
    return handle;
  }

  ENGINE_INFO* tone_ = nullptr;
  ENGINE_INFO* tone_de_ = nullptr;
  ENGINE_INFO* qw_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  std::vector<VOICE_INFO*> handles_;
};

}  // namespace lorvane::test
