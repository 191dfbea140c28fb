// NXPlay_Play: takes copies of the caller's PCM and tables for the play
// thread. Everything is checked and allocated before anything changes, so a
// refused call leaves the player exactly as it was.
#include "nxapi/nxapi_errors.h"
#include "nxplay_exports.h"
#include "nxplay_internal.h"
#include "nxplay_log.h"

namespace {

// What one call will add to the player, made before the player is touched.
struct Prepared {
  PAGE_RESERVE pages{};
  MARK_ENTRY* marks = nullptr;
  PCM_NODE* pcm = nullptr;
};

void FreePrepared(const Prepared& prepared) {
  nxplay_pages_release_reserve(prepared.pages);
  nxplay_free(prepared.marks);
  nxplay_queue_free_node(prepared.pcm);
}

bool IsWellFormed(const void* pcm, int32_t bytes, const SYNC_TABLE* sync,
                  const MARK_TABLE* marks) {
  return (bytes <= 0 || pcm != nullptr) && (sync == nullptr || nxplay_sync_table_is_valid(sync)) &&
         (marks == nullptr || nxplay_mark_table_is_valid(marks));
}

bool Prepare(const PLAY_THREAD* slot, const void* pcm, int32_t bytes, const SYNC_TABLE* sync,
             const MARK_TABLE* marks, Prepared* out) {
  if (sync != nullptr && !nxplay_pages_reserve(slot, sync, &out->pages)) {
    return false;
  }
  if (marks != nullptr && marks->nCount > 0) {
    out->marks = nxplay_marks_copy(marks);
    if (out->marks == nullptr) {
      return false;
    }
  }
  if (bytes > 0) {
    out->pcm = nxplay_queue_make_node(pcm, bytes);
    if (out->pcm == nullptr) {
      return false;
    }
  }
  return true;
}

void Commit(PLAY_THREAD* slot, int32_t bytes, const SYNC_TABLE* sync, const MARK_TABLE* marks,
            const Prepared& prepared) {
  if (sync != nullptr) {
    nxplay_pages_take(slot, sync, prepared.pages);
  }
  if (marks != nullptr) {
    nxplay_marks_replace(slot, marks, prepared.marks);
  }
  if (prepared.pcm != nullptr) {
    nxplay_queue_push(slot, prepared.pcm);
  } else if (bytes == 0) {
    slot->endOfData = 1;
  }
}

int Play(int player, const void* pcm, int32_t bytes, const SYNC_TABLE* sync,
         const MARK_TABLE* marks) {
  if (pcm == nullptr && bytes == 0 && sync == nullptr && marks == nullptr) {
    NXPLAY_LOG_T("%s not play condition", "NXPlay_Play");
    return NXPLAY_PLAY_ERROR;
  }
  if (!IsWellFormed(pcm, bytes, sync, marks)) {
    return NXPLAY_PLAY_ERROR;
  }
  platform::CriticalSectionGuard hold(nxplay_lock());
  PLAY_THREAD* slot = nxplay_find_player(player);
  if (slot == nullptr) {
    return NXPLAY_PLAY_ERROR;
  }
  Prepared prepared;
  if (!Prepare(slot, pcm, bytes, sync, marks, &prepared)) {
    FreePrepared(prepared);
    return NXPLAY_PLAY_ERROR;
  }
  Commit(slot, bytes, sync, marks, prepared);
  // The play thread sleeps while it has nothing to do.
  platform::PostToThread(static_cast<platform::ThreadId>(player), kMsgWake, 0, 0);
  return 0;
}

}  // namespace

int NXPlay_Play(int player, const void* pcm, int32_t bytes, const SYNC_TABLE* sync,
                const MARK_TABLE* marks) {
  try {
    return Play(player, pcm, bytes, sync, marks);
  } catch (...) {
    return NXPLAY_PLAY_ERROR;
  }
}
