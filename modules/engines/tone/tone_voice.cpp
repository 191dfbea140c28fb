/*
 * Holds one process-wide voice (its loaded config, stored settings, data root and name) under
 * g_voice_lock, and one generator stream per thread slot, each under its own mutex. Loading parses
 * a config from a folder or an in-memory image and installs it. Unloading resets the voice to
 * defaults and only then abandons every stream. A frame call first copies the voice through
 * tone_voice_view, which releases the voice lock, and then locks its thread slot, so the two kinds
 * of lock are never held together. The stored settings are kept across load and unload; only
 * config, data root and name are replaced.
 */
#include "tone_voice.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "module_path.h"
#include "tone_engine.h"

namespace {

// Install refuses a data root of this length or longer rather than cutting it.
constexpr size_t kPathBytes = 1024;
// VoiceNameOf cuts a longer name to 255 bytes.
constexpr size_t kNameBytes = 256;

struct ToneModuleVoice {
  // 1 after a successful Install, 0 initially and after unload; tone_voice_view reports it as is.
  int32_t loaded;
  ToneConfig config;
  ToneSettings settings;
  char dataRoot[kPathBytes];
  char name[kNameBytes];
};

// Each slot's mutex serialises frame calls and abandonment on that slot's stream.
struct ToneThreadSlot {
  std::mutex lock;
  ToneStream stream;
};

std::mutex g_voice_lock;
// Starts unloaded, with default config and settings and empty data root and name.
ToneModuleVoice g_voice{0, tone_config_defaults(), tone_settings_defaults(), {}, {}};
// Slot TONE_THREAD_SLOTS serves thread -1.
ToneThreadSlot g_threads[TONE_THREAD_SLOTS + 1];

// The last path element of dataRoot's parent folder.
void VoiceNameOf(const char* dataRoot, char* name, size_t size) {
  // Example: "/data/voices/anna/db/" drops the trailing "/", then "db", then the "/" before it,
  // leaving end just after "anna"; start then walks back to just after "voices/", giving "anna". A
  // root with no parent folder, such as "db", leaves end at 0 and yields "".
  size_t end = std::strlen(dataRoot);
  while (end > 0 && module_is_path_separator(dataRoot[end - 1])) --end;        // trailing separators
  while (end > 0 && !module_is_path_separator(dataRoot[end - 1])) --end;       // the data root's own name
  while (end > 0 && module_is_path_separator(dataRoot[end - 1])) --end;        // separators before it
  size_t start = end;
  while (start > 0 && !module_is_path_separator(dataRoot[start - 1])) --start;  // the parent's name
  // Clamped to size - 1 so the terminator always fits.
  const size_t length = end - start < size - 1 ? end - start : size - 1;
  std::memcpy(name, dataRoot + start, length);
  name[length] = '\0';
}

void AbandonAllTexts() {
  // The thread -1 slot is included, and each lock waits for a frame already running on that slot
  // to finish before its stream is abandoned.
  for (ToneThreadSlot& slot : g_threads) {
    std::lock_guard<std::mutex> hold(slot.lock);
    tone_generator_abandon(&slot.stream);
  }
}

// Makes config (read from dataRoot) the module's voice.
int Install(const char* dataRoot, const ToneConfig& config) {
  // A failed or injected load result is returned before anything changes, so the previous voice
  // stays installed.
  if (config.loadResult != 0) return config.loadResult;
  // Checked before the lock is taken, so a root that does not fit also leaves the current voice in
  // place.
  if (std::strlen(dataRoot) >= kPathBytes) return TONE_LOAD_ERR_DATA_ROOT;
  std::lock_guard<std::mutex> hold(g_voice_lock);
  g_voice.loaded = 1;
  g_voice.config = config;
  std::snprintf(g_voice.dataRoot, sizeof g_voice.dataRoot, "%s", dataRoot);
  VoiceNameOf(dataRoot, g_voice.name, sizeof g_voice.name);
  return TONE_LOAD_OK;
}

}  // namespace

int tone_voice_load(const char* dataRoot) {
  ToneConfig config;
  const int loaded = tone_config_load(dataRoot, &config);
  return loaded != TONE_LOAD_OK ? loaded : Install(dataRoot, config);
}

int tone_voice_load_image(const char* name, const void* image, int size) {
  if (name == nullptr || image == nullptr || size <= 0) return TONE_LOAD_ERR_DATA_ROOT;
  ToneConfig config;
  const int parsed = tone_config_parse(static_cast<const char*>(image), size, &config);
  return parsed != TONE_LOAD_OK ? parsed : Install(name, config);
}

int tone_voice_unload(void) {
  {
    // The scope ends before AbandonAllTexts so the voice lock is released before any slot lock is
    // taken.
    std::lock_guard<std::mutex> hold(g_voice_lock);
    if (!g_voice.loaded) return TONE_ERR_NOT_LOADED;
    g_voice.loaded = 0;
    g_voice.config = tone_config_defaults();
    g_voice.dataRoot[0] = '\0';
    g_voice.name[0] = '\0';
  }
  AbandonAllTexts();
  return 0;
}

ToneVoiceView tone_voice_view(int32_t syncForm) {
  std::lock_guard<std::mutex> hold(g_voice_lock);
  // With no voice loaded the rate falls back to TONE_DEFAULT_RATE instead of the default config's.
  const int32_t rate = g_voice.loaded ? g_voice.config.rate : TONE_DEFAULT_RATE;
  return ToneVoiceView{g_voice.loaded, rate, g_voice.config, g_voice.settings, syncForm};
}

int tone_voice_set_prosody(const ToneProsody* requested) {
  std::lock_guard<std::mutex> hold(g_voice_lock);
  return tone_settings_set_prosody(&g_voice.settings, requested);
}

int tone_voice_set_comma_pause(int32_t pause) {
  std::lock_guard<std::mutex> hold(g_voice_lock);
  return tone_settings_set_comma_pause(&g_voice.settings, pause);
}

int tone_voice_set_first_last(int32_t first, int32_t last) {
  std::lock_guard<std::mutex> hold(g_voice_lock);
  return tone_settings_set_first_last(&g_voice.settings, first, last);
}

ToneSettings tone_voice_settings(void) {
  std::lock_guard<std::mutex> hold(g_voice_lock);
  return g_voice.settings;
}

const char* tone_voice_name(void) { return g_voice.name; }

void tone_voice_copy_data_root(char* out, size_t size) {
  std::lock_guard<std::mutex> hold(g_voice_lock);
  std::snprintf(out, size, "%s", g_voice.dataRoot);
}

int tone_voice_frame(int thread, const ToneFrameCall* call, int32_t syncForm, int* progress) {
  // Valid threads are -1 to TONE_THREAD_SLOTS - 1; -1 maps to the extra last slot.
  if (thread < -1 || thread >= TONE_THREAD_SLOTS) return TONE_ERR_ARGUMENT;
  ToneThreadSlot& slot = g_threads[thread < 0 ? TONE_THREAD_SLOTS : thread];
  // The view is a copy, so the generator works from one voice for the whole frame even if another
  // thread loads or unloads meanwhile.
  const ToneVoiceView view = tone_voice_view(syncForm);
  std::lock_guard<std::mutex> hold(slot.lock);
  const int result = tone_generator_frame(&slot.stream, &view, call);
  // Progress is read while the slot is still locked, so it matches the frame just produced.
  if (progress != nullptr) *progress = tone_generator_progress(&slot.stream);
  return result;
}
