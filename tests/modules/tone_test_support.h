// Shared pieces of the tone engine tests: the modules loaded by path as the
// SDK loads them, a frame loop that collects audio and word timing, and the
// documented duration rules, restated so that tests compute what the engine
// must produce.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/nx_engine.h"
#include "platform/dynamic_library.h"
#include "tone_engine.h"

namespace lorvane::test {

// A module opened once per process and kept, like the SDK keeps engines.
class ToneModule {
 public:
  // suffix: "ENG", "GER", "KOR" or "QW".
  static const ToneModule& Open(const char* path, const char* suffix) {
    static std::vector<std::unique_ptr<ToneModule>> opened;
    for (const auto& module : opened) {
      if (module->path_ == path) return *module;
    }
    opened.push_back(std::unique_ptr<ToneModule>(new ToneModule(path, suffix)));
    return *opened.back();
  }

  void* Symbol(const std::string& name) const {
    return handle_ != nullptr ? platform::GetSymbol(handle_, name.c_str()) : nullptr;
  }

  // The entry point of a stem, named as the SDK names it.
  template <typename T>
  T Entry(const char* stem) const {
    T entry = reinterpret_cast<T>(Symbol(std::string("NX_") + stem + "_" + suffix_));
    EXPECT_NE(entry, nullptr) << stem;
    return entry;
  }

  bool IsOpen() const { return handle_ != nullptr; }
  // Why the module did not load, for a failed IsOpen().
  const std::string& OpenError() const { return open_error_; }
  const std::string& suffix() const { return suffix_; }

 private:
  ToneModule(const char* path, const char* suffix)
      : path_(path), suffix_(suffix), handle_(platform::OpenLibrary(path)) {
    if (handle_ == nullptr) open_error_ = "cannot load " + path_ + ": " + platform::LastLibraryErrorText();
  }

  std::string path_;
  std::string suffix_;
  platform::LibraryHandle handle_;
  std::string open_error_;
};

#define TONE_ENTRY(module, stem) (module).Entry<NX_##stem##_FUNC>(#stem)

// One word-timing entry as a frame reported it.
struct ReportedWord {
  int32_t samples, wordStart, wordEnd, sentenceStart, sentenceEnd;
  std::vector<PHONEME_ITEM> phonemes;
};

// Everything a text produced through the frame protocol.
struct Synthesis {
  std::vector<int16_t> samples;
  std::vector<int> frameBytes;
  std::vector<int> results;
  std::vector<std::vector<ReportedWord>> frames;  // the words each frame reported
  int lastWordNum = 0;                              // nWordNum after the last frame
};

inline std::vector<ReportedWord> ReadNewForm(const NX_SYNC_INFO_NEW& sync) {
  std::vector<ReportedWord> words;
  if (sync.nFirstWord < 0) return words;
  for (int32_t i = sync.nFirstWord;; i = (i + 1) % sync.nMaxWordNum) {
    const NX_SYNC_WORD& w = sync.pWords[i];
    words.push_back({w.nSamples, w.nWordStart, w.nWordEnd, w.nSentenceStart, w.nSentenceEnd,
                     std::vector<PHONEME_ITEM>(w.pPhonemes, w.pPhonemes + w.nPhonemeNum)});
    if (i == sync.nLastWord) break;
  }
  return words;
}

inline std::vector<ReportedWord> ReadOldForm(const NX_SYNC_INFO_OLD& sync) {
  std::vector<ReportedWord> words;
  for (int32_t i = 0; i < sync.nWordNum; ++i) {
    const NX_SYNC_WORD_OLD& w = sync.words[i];
    words.push_back({w.nSamples, w.nWordStart, w.nWordEnd, w.nSentenceStart, w.nSentenceEnd, {}});
  }
  return words;
}

// Runs a text to its end: call(state, buffer, &size) makes one frame call;
// the timing is read back from sync (new form) or old (old form) when given.
template <typename FrameCall>
Synthesis RunFrames(FrameCall call, int frameBytes, const NX_SYNC_INFO_NEW* sync = nullptr,
                    const NX_SYNC_INFO_OLD* old = nullptr) {
  Synthesis out;
  std::vector<int16_t> buffer(static_cast<size_t>(frameBytes) / 2 + 1);
  int state = NX_FRAME_STATE_FIRST;
  for (int calls = 0; calls < 100000; ++calls) {
    int size = -1;
    const int result = call(state, buffer.data(), &size);
    out.results.push_back(result);
    if (result < 0) break;
    out.frameBytes.push_back(size);
    out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + size / 2);
    if (sync != nullptr) {
      out.frames.push_back(ReadNewForm(*sync));
      out.lastWordNum = sync->nWordNum;
    } else if (old != nullptr) {
      out.frames.push_back(ReadOldForm(*old));
    }
    if (result == NX_FRAME_LAST) break;
    state = NX_FRAME_STATE_NEXT;
  }
  return out;
}

// All words of a synthesis, in the order the frames reported them.
inline std::vector<ReportedWord> AllWords(const Synthesis& synthesis) {
  std::vector<ReportedWord> words;
  for (const auto& frame : synthesis.frames) words.insert(words.end(), frame.begin(), frame.end());
  return words;
}

// Prosody arguments of a frame call; -1 takes the engine's setting.
struct Prosody {
  int pitch = -1, speed = -1, volume = -1, pause = -1;
};

// Frame size of a rate in bytes, and the durations of tone_engine.h.
inline int FrameBytes(int rate) { return rate / 10 * 2; }
inline int ToneSamples(int bytes, int rate, int speed = 100) { return bytes * (rate / 100) * 100 / speed; }
inline int GapSamples(int rate, int speed = 100) { return (rate / 200) * 100 / speed; }
inline int SentenceSamples(int rate, int speed = 100) { return (rate / 20) * 100 / speed; }
inline int MsSamples(int ms, int rate) { return static_cast<int>(static_cast<int64_t>(ms) * rate / 1000); }

// Sample n of a tone: the square wave of tone_engine.h.
inline int16_t ToneSample(int n, int rate, int pitch = 100, int volume = 100) {
  const int frequency = 440 * pitch / 100;
  const int amplitude = std::min(8000 * volume / 100, 32767);
  return static_cast<int16_t>((static_cast<int64_t>(n) * 2 * frequency / rate) % 2 == 0 ? amplitude : -amplitude);
}

}  // namespace lorvane::test
