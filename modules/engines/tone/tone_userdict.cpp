#include "tone_userdict.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "tone_engine.h"

namespace {

constexpr size_t kPathBytes = 1024;

struct ToneUserSlot {
  int32_t loaded;
  int32_t bufferSize;  // > 0 when loaded from a buffer
  char path[kPathBytes];
};

std::mutex g_slots_lock;
ToneUserSlot g_slots[2][TONE_USER_SLOTS];

bool IsValidTable(int table) { return table == TONE_TABLE_DICTIONARY || table == TONE_TABLE_CONFIGURATION; }

bool IsValidSlot(int slot) { return slot >= 0 && slot < TONE_USER_SLOTS; }

bool IsReadableFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0;
}

}  // namespace

int tone_userdict_load(int table, int slot, const char* path, const void* buffer, int size) {
  if (!IsValidTable(table) || !IsValidSlot(slot)) return TONE_DICT_ERR_SLOT;
  const bool fromBuffer = buffer != nullptr && size > 0;
  if (!fromBuffer && path == nullptr) return TONE_DICT_ERR_OTHER;
  if (path != nullptr && std::strlen(path) >= kPathBytes) {
    return TONE_DICT_ERR_OTHER;
  }
  if (!fromBuffer && !IsReadableFile(path)) return TONE_DICT_ERR_FILE;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  ToneUserSlot& entry = g_slots[table][slot];
  if (entry.loaded) return TONE_DICT_ERR_BUSY;
  entry.loaded = 1;
  entry.bufferSize = fromBuffer ? size : 0;
  std::snprintf(entry.path, sizeof entry.path, "%s", path != nullptr ? path : "");
  return TONE_DICT_OK;
}

int tone_userdict_unload(int table, int slot) {
  if (!IsValidTable(table) || !IsValidSlot(slot)) return TONE_DICT_ERR_SLOT;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  ToneUserSlot& entry = g_slots[table][slot];
  if (!entry.loaded) return TONE_DICT_ERR_SLOT;
  entry = ToneUserSlot{};
  return TONE_DICT_OK;
}

int tone_userdict_is_loaded(int table, int slot) {
  if (!IsValidTable(table) || !IsValidSlot(slot)) return 0;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  return g_slots[table][slot].loaded;
}
