// The player records and the functions the library's files share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nxplay/nxplay.h"
#include "platform/critical_section.h"
#include "platform/event.h"
#include "platform/message_queue.h"
#include "platform/thread.h"
#include "platform/wave_out.h"

// Private messages of the play thread.
inline constexpr platform::MessageId kMsgStop = 4025;
inline constexpr platform::MessageId kMsgRestart = 4026;
inline constexpr platform::MessageId kMsgPause = 4027;
inline constexpr platform::MessageId kMsgComplete = 4029;
// Posted by NXPlay_Play and by a player leaving a turn list, so that a
// sleeping play thread looks at its queue again.
inline constexpr platform::MessageId kMsgWake = 4030;

inline constexpr int kMaxPlayers = 1024;

// Event bits of a player's mask.
inline constexpr int16_t kMaskStart = AUDIO_EVENT_PLAY_START;
inline constexpr int16_t kMaskEnd = AUDIO_EVENT_PLAY_END;
inline constexpr int16_t kMaskSegment = AUDIO_EVENT_SEGMENT;
inline constexpr int16_t kMaskMark = AUDIO_EVENT_TTS_MARK;
inline constexpr int16_t kMaskWord = AUDIO_EVENT_WORD;
inline constexpr int16_t kMaskSentence = AUDIO_EVENT_SENTENCE;

// PCM not yet written, in arrival order.
struct PCM_NODE {
  char* data;
  int32_t bytes;
  PCM_NODE* next;
};

// A block handed to the device and not yet returned.
struct BLOCK_NODE {
  platform::WaveBlock* header;
  char* data;
  int32_t bytes;
  BLOCK_NODE* next;
};

// What the library keeps of a caller's phoneme item.
struct PHONEME_COPY {
  int32_t nSamples;
  int16_t nPhoneme;
};

// What the library keeps of a caller's sync entry; room for the most
// phoneme items an entry may carry, so a longer list is cut, not overrun.
struct SYNC_ENTRY_COPY {
  int16_t nPhonemeNum;
  PHONEME_COPY phonemes[NXAPI_MAX_PHONEMES_PER_WORD];
  int32_t nSamples;
  int32_t nWordStart;
  int32_t nWordEnd;
  int32_t nSentenceStart;
  int32_t nSentenceEnd;
  int32_t nSegment;
};

// One copy of the caller's sync table. Its capacity is fixed when the page
// is made; later copies into it never go past it.
struct SYNC_PAGE {
  SYNC_ENTRY_COPY* entries;
  int32_t wordNum;
  int32_t capacity;
  SYNC_PAGE* next;
};

struct PLAY_THREAD {
  int32_t threadId;  // also the player id; -1 when free
  int16_t inUse;
  platform::Event* hDeath;
  platform::Event* hWorkDone;
  platform::Thread* thread;
  int32_t notifyThread;
  PLAY_FORMAT format;
  int16_t priority;
  void* user;
  NXPLAY_EVENT_CALLBACK callback;
  int16_t eventMask;
  platform::WaveOut* waveOut;
  int32_t writtenCount;
  int32_t doneCount;
  PCM_NODE* pcmHead;
  SYNC_PAGE* pages;
  int32_t markCount;
  MARK_ENTRY* marks;
  int32_t pageCount;
  int32_t feedPage;
  int32_t eventPage;
  int32_t eventEntry;
  int32_t nextMark;
  int16_t stopRequest;
  int32_t feedEntry;
  int16_t endOfData;
  int32_t heldEntry;
  int32_t heldBytes;
  int32_t queuedBytes;
  int32_t openResult;
  BLOCK_NODE* blocksHead;
  BLOCK_NODE* blocksTail;
  // Set by NXPlay_Close while it waits for the thread: the closer, not the
  // thread, then frees the slot.
  int16_t closing;
  // The thread ended by itself; the slot is reaped (thread joined, events
  // deleted) by the next open or close that needs it.
  int16_t finished;
  // NXPlay_Stop calls still waiting on hWorkDone; the slot is not reaped
  // under them.
  int16_t stopWaiters;
  // A priority-0 player's device paused because a priority-2 player is open.
  int16_t autoPaused;
  // Cleared at the start of every completion; set when the segment value
  // changes between reported entries.
  int16_t segmentChanged;
  // Whether the synchronized feeder has sent the start events before the
  // first block (StartStage). Sending them is a pass of its own, so the
  // host's callbacks run between passes, outside the library lock.
  int16_t startStage;
};

enum StartStage : int16_t {
  kStartNotYet = 0,    // nothing done yet
  kStartAnnounced = 1  // the start events are sent; the first block may go
};

// nxplay_state
extern PLAY_THREAD g_players[kMaxPlayers];
platform::CriticalSection& nxplay_lock();
bool nxplay_is_initialized();
void nxplay_initialize();
void nxplay_set_uninitialized_if_idle();
PLAY_THREAD* nxplay_take_slot();
PLAY_THREAD* nxplay_find_player(int player);
void nxplay_reap_slot(PLAY_THREAD* slot);
// Reaps every slot whose thread finished by itself.
void nxplay_reap_finished();
void nxplay_release_slot(PLAY_THREAD* slot);

// nxplay_turns: the queued (priority 0) and priority (priority 2) lists.
void nxplay_turns_join(PLAY_THREAD* slot);
void nxplay_turns_leave(PLAY_THREAD* slot);
bool nxplay_turns_may_feed(const PLAY_THREAD* slot);
bool nxplay_turns_priority_waiting();
void nxplay_turns_clear();

// nxplay_memory
void* nxplay_alloc(std::size_t size);
void* nxplay_alloc_zeroed(std::size_t count, std::size_t size);
void nxplay_free(void* pointer);
void nxplay_memory_install(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                           NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release);

// nxplay_queue
PCM_NODE* nxplay_queue_make_node(const void* pcm, int32_t bytes);
void nxplay_queue_push(PLAY_THREAD* slot, PCM_NODE* node);
void nxplay_queue_free_node(PCM_NODE* node);
int64_t nxplay_queue_total_bytes(const PLAY_THREAD* slot);
int32_t nxplay_queue_node_count(const PLAY_THREAD* slot);
bool nxplay_queue_merge_head(PLAY_THREAD* slot);
bool nxplay_queue_carry_rest(PLAY_THREAD* slot, int32_t offset);
void nxplay_queue_discard(PLAY_THREAD* slot);

// nxplay_pages: copies of the caller's sync and mark tables.
SYNC_PAGE* nxplay_page_at(const PLAY_THREAD* slot, int32_t index);
bool nxplay_sync_table_is_valid(const SYNC_TABLE* table);
bool nxplay_mark_table_is_valid(const MARK_TABLE* table);
// What taking a table may need: a new page, or a larger entry array for
// the last page.
struct PAGE_RESERVE {
  SYNC_PAGE* page;
  SYNC_ENTRY_COPY* grown;
};
// Allocates what taking the table will need; false when memory is short.
bool nxplay_pages_reserve(const PLAY_THREAD* slot, const SYNC_TABLE* table, PAGE_RESERVE* out);
void nxplay_pages_release_reserve(const PAGE_RESERVE& reserve);
void nxplay_pages_take(PLAY_THREAD* slot, const SYNC_TABLE* table, const PAGE_RESERVE& reserve);
void nxplay_pages_free_page(SYNC_PAGE* page);
MARK_ENTRY* nxplay_marks_copy(const MARK_TABLE* table);
void nxplay_marks_replace(PLAY_THREAD* slot, const MARK_TABLE* table, MARK_ENTRY* copy);
void nxplay_pages_discard(PLAY_THREAD* slot);

// nxplay_device
int nxplay_device_open(PLAY_THREAD* slot);
void nxplay_device_close(PLAY_THREAD* slot);
int nxplay_device_write(PLAY_THREAD* slot, const char* data, int32_t bytes);
void nxplay_device_release_blocks(PLAY_THREAD* slot);
void nxplay_device_block_done(PLAY_THREAD* slot, platform::WaveBlock* header);

// nxplay_events
void nxplay_send_event(const PLAY_THREAD* slot, int32_t id, int32_t error);
void nxplay_send_masked(const PLAY_THREAD* slot, int16_t bit, EVENT_PARAM* param);
void nxplay_send_marks_up_to(PLAY_THREAD* slot, int32_t textPos);
void nxplay_flush_marks(PLAY_THREAD* slot);
void nxplay_send_word(const PLAY_THREAD* slot, const SYNC_ENTRY_COPY& entry);
void nxplay_send_sentence(const PLAY_THREAD* slot, const SYNC_ENTRY_COPY& entry);
void nxplay_send_start_events(PLAY_THREAD* slot, const SYNC_PAGE* page);

// While one exists, the calling thread's events are held instead of sent;
// Deliver() sends them in order. Events are gathered under the library lock
// and delivered after it is released, so that no host callback runs while
// other threads wait for the lock.
class EventOutbox {
 public:
  EventOutbox();
  ~EventOutbox();
  EventOutbox(const EventOutbox&) = delete;
  EventOutbox& operator=(const EventOutbox&) = delete;
  void Deliver();
};

// nxplay_dispatch: the events of the entry that starts sounding.
void nxplay_dispatch_events(PLAY_THREAD* slot);

// nxplay_feed_sync: one pass of the synchronized feeder; bytes written.
int32_t nxplay_feed_synchronized(PLAY_THREAD* slot);

// nxplay_feed: the feed step the play thread runs whenever its message
// queue is empty. True when it changed anything, so that another step may
// do more; false when the thread may sleep until it is given work.
bool nxplay_feed_step(PLAY_THREAD* slot);

// nxplay_thread
uint32_t nxplay_thread_main(PLAY_THREAD* slot);
