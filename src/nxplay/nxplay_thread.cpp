// The play thread: opens the device, then handles its messages and feeds
// queued PCM to the device. When there is nothing to do it sleeps in
// WaitMessage; everything that can give it work posts it a message (the
// device's done notices, NXPlay_Play, stop/pause/restart, a turn change),
// so new audio is written as soon as it arrives, without polling.
#include "nxplay_internal.h"
#include "nxplay_log.h"
#include "platform/message_queue.h"

namespace {

enum class Step { kContinue, kEnd };

bool QueueEmpty(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  return slot->pcmHead == nullptr;
}

// The dispatcher reads the tables under the lock even for the very last
// block: a caller may hand over new tables at any time, and they replace
// what it reads. The host hears the events once the lock is released.
void OnBlockDone(PLAY_THREAD* slot, platform::WaveBlock* header) {
  ++slot->doneCount;
  EventOutbox outbox;
  {
    platform::CriticalSectionGuard hold(nxplay_lock());
    nxplay_dispatch_events(slot);
  }
  outbox.Deliver();
  if (slot->doneCount == slot->writtenCount && QueueEmpty(slot)) {
    platform::PostToThread(static_cast<platform::ThreadId>(slot->threadId), kMsgComplete, 0,
                                0);
  }
  nxplay_device_block_done(slot, header);
}

void OnStop(PLAY_THREAD* slot) {
  // Dropping the queue before the reset means the notices the reset
  // produces find nothing left to play, so the player finishes by itself.
  nxplay_queue_discard(slot);
  if (slot->waveOut != nullptr) {
    slot->waveOut->Reset();
  }
  nxplay_device_release_blocks(slot);
  // With no block outstanding no notice will come to finish the player, and
  // a stop that came before the first block was written would leave it open
  // for good: it finishes now, as it would have after the last notice.
  if (slot->doneCount == slot->writtenCount) {
    platform::PostToThread(static_cast<platform::ThreadId>(slot->threadId), kMsgComplete, 0,
                                0);
  }
  slot->hWorkDone->Set();
}

// The notify thread is told only at the very end (see End), once the slot
// is marked finished, so that a host woken by it finds the player gone.
void OnComplete(PLAY_THREAD* slot) {
  nxplay_device_close(slot);
  nxplay_queue_discard(slot);
  nxplay_pages_discard(slot);
}

Step Handle(PLAY_THREAD* slot, const platform::Message& message) {
  switch (message.message) {
    case platform::kMessageWaveOutDone:
      OnBlockDone(slot, reinterpret_cast<platform::WaveBlock*>(message.lParam));
      return Step::kContinue;
    case kMsgStop:
      OnStop(slot);
      return Step::kContinue;
    case kMsgRestart:
      if (slot->waveOut != nullptr) {
        slot->waveOut->Restart();
      }
      return Step::kContinue;
    case kMsgPause:
      if (slot->waveOut != nullptr) {
        slot->waveOut->Pause();
      }
      return Step::kContinue;
    case kMsgComplete:
      OnComplete(slot);
      return Step::kEnd;
    default:
      return Step::kContinue;
  }
}

struct Ending {
  int32_t exitCode;
  bool byItself;  // playback complete, not closed
};

Ending RunLoop(PLAY_THREAD* slot) {
  for (;;) {
    platform::Message message;
    if (!platform::PeekThreadMessage(&message, false)) {
      if (!nxplay_feed_step(slot)) {
        platform::WaitThreadMessage(platform::kInfinite);
      }
      continue;
    }
    if (message.message == platform::kMessageQuit) {
      nxplay_device_close(slot);
      return {static_cast<int32_t>(message.wParam), false};
    }
    platform::PeekThreadMessage(&message, true);
    if (Handle(slot, message) == Step::kEnd) {
      return {0, true};
    }
  }
}

void End(PLAY_THREAD* slot, Ending ending) {
  nxplay_turns_leave(slot);
  if ((slot->eventMask & kMaskEnd) != 0) {
    nxplay_send_event(slot, AUDIO_EVENT_PLAY_END, ending.exitCode);
  }
  const int32_t notifyThread = ending.byItself ? slot->notifyThread : 0;
  {
    platform::CriticalSectionGuard hold(nxplay_lock());
    if (slot->closing == 0) {
      slot->threadId = -1;
      slot->finished = 1;
    }
  }
  // A stop that found the player just before it ended must not wait for
  // ever. Reaping joins this thread before deleting the events, so setting
  // them after the slot is marked is safe.
  if (notifyThread != 0) {
    platform::PostToThread(static_cast<platform::ThreadId>(notifyThread), platform::kMessageQuit,
                                0, 0);
  }
  slot->hWorkDone->Set();
  slot->hDeath->Set();
}

}  // namespace

uint32_t nxplay_thread_main(PLAY_THREAD* slot) {
  const int result = nxplay_device_open(slot);
  slot->openResult = result;
  slot->writtenCount = 0;
  slot->doneCount = 0;
  slot->hWorkDone->Set();
  if (result != 0) {
    NXPLAY_LOG_E("%s : Audio_Open4Play has error = %d", "PlayThreadProc", result);
    return 0;  // the opener frees the slot
  }
  if ((slot->eventMask & kMaskStart) != 0) {
    nxplay_send_event(slot, AUDIO_EVENT_PLAY_START, 0);
  }
  End(slot, RunLoop(slot));
  return 0;
}
