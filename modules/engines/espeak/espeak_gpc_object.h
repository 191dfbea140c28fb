// The content of an espeak GPC object (see espeak_gpc.h), shared by the
// object's operations and its file form.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "espeak_stream.h"
#include "nxapi/nxapi_callbacks.h"

struct EspeakGpcWord {
  int32_t begin = 0;  // byte range in the text
  int32_t end = 0;
  std::string phonemes;  // espeak-ng phoneme names; empty for punctuation alone
  std::string trailing;  // the punctuation written after it
  int32_t ms = 0;        // how long espeak-ng spoke it in the text
  int32_t pitch = 0;     // prosody it is rendered with (nx units)
  int32_t speed = 0;
};

struct EspeakGpcContent {
  std::string voice;  // espeak-ng's voice name
  int32_t volume = 0;
  std::string text;
  std::vector<EspeakGpcWord> words;
};

// One rendering of an object: its words in runs of the same prosody, each
// run one synthesis of phoneme input on the object's channel, read in turn.
class EspeakGpcRender {
 public:
  explicit EspeakGpcRender(const EspeakGpcContent& content);
  bool HasChannel() const { return channel_.get() != nullptr; }
  // Fills out with up to capacity samples: NX_FRAME_MORE, NX_FRAME_LAST or
  // an ESPEAK_ERR_* code.
  int Frame(int16_t* out, int32_t capacity, int32_t* samples);

 private:
  struct Run {
    std::string text;
    NXESPEAK_PROSODY prosody;
    bool end_pause;
  };
  static int OnAudio(void* context, const short* samples, int count);
  int Produce(int32_t wanted);

  HostChannel channel_;
  std::string voice_;
  std::vector<Run> runs_;
  size_t next_run_ = 0;
  bool running_ = false;
  std::vector<int16_t> pending_;
  size_t pending_read_ = 0;
};

struct EspeakGpc {
  uint32_t magic;
  NXAPI_FREE_FUNC release;
  EspeakGpcContent content;
  std::mutex lock;                          // the content and the rendering
  std::unique_ptr<EspeakGpcRender> render;  // in progress, null when none
};

// Whether text can stand between "[[" and "]]" as one word's phonemes.
bool espeak_gpc_phonemes_are_valid(const std::string& phonemes);
// A new object holding content, null when memory runs out.
EspeakGpc* espeak_gpc_make(EspeakGpcContent content);
