// The player's wave-out device and the blocks written to it. Each block owns
// a copy of its PCM, so the queue node it came from can be freed at once.
#include <cstring>
#include <memory>

#include "nxplay_internal.h"
#include "nxplay_log.h"

namespace {

int BytesPerSample(int32_t bits) {
  if (bits == 8) {
    return 1;
  }
  return bits == 16 ? 2 : 4;
}

void FreeBlock(PLAY_THREAD* slot, BLOCK_NODE* node) {
  if (slot->waveOut != nullptr) {
    slot->waveOut->Unprepare(node->header);
  }
  nxplay_free(node->data);
  nxplay_free(node->header);
  nxplay_free(node);
}

}  // namespace

int nxplay_device_open(PLAY_THREAD* slot) {
  const int bytesPerSample = BytesPerSample(slot->format.nBitsPerSample);
  platform::WaveFormat format;
  format.wFormatTag = platform::kWaveFormatPcm;
  format.nChannels = static_cast<uint16_t>(slot->format.nChannels & 0xFFFF);
  format.nSamplesPerSec = static_cast<uint32_t>(slot->format.nSamplesPerSec);
  format.wBitsPerSample = static_cast<uint16_t>(slot->format.nBitsPerSample);
  format.nBlockAlign = static_cast<uint16_t>(format.nChannels * bytesPerSample);
  format.nAvgBytesPerSec = format.nChannels * format.nSamplesPerSec * bytesPerSample;
  slot->writtenCount = 0;
  slot->doneCount = 0;
  slot->startStage = kStartNotYet;
  const int deviceId = slot->format.nDeviceId < 0 ? -1 : slot->format.nDeviceId;
  std::unique_ptr<platform::WaveOut> device;
  const int result = platform::WaveOut::Open(&device, deviceId, format,
                                             static_cast<platform::ThreadId>(slot->threadId));
  if (result != platform::kWaveNoError) {
    NXPLAY_LOG_F("%s : waveOutOpen has error = %d", "Audio_Open4Play", result);
    return result;
  }
  slot->waveOut = device.release();
  return 0;
}

// The device hands every block back when reset, so the list can be emptied.
void nxplay_device_release_blocks(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  BLOCK_NODE* node = slot->blocksHead;
  slot->blocksHead = nullptr;
  slot->blocksTail = nullptr;
  while (node != nullptr) {
    BLOCK_NODE* next = node->next;
    FreeBlock(slot, node);
    node = next;
  }
}

void nxplay_device_close(PLAY_THREAD* slot) {
  if (slot->waveOut == nullptr) {
    return;
  }
  slot->waveOut->Reset();
  nxplay_device_release_blocks(slot);
  slot->waveOut->Close();
  delete slot->waveOut;
  slot->waveOut = nullptr;
}

int nxplay_device_write(PLAY_THREAD* slot, const char* data, int32_t bytes) {
  auto* node = static_cast<BLOCK_NODE*>(nxplay_alloc_zeroed(1, sizeof(BLOCK_NODE)));
  auto* header =
      static_cast<platform::WaveBlock*>(nxplay_alloc_zeroed(1, sizeof(platform::WaveBlock)));
  auto* copy = static_cast<char*>(nxplay_alloc_zeroed(1, static_cast<std::size_t>(bytes)));
  if (node == nullptr || header == nullptr || copy == nullptr) {
    nxplay_free(node);
    nxplay_free(header);
    nxplay_free(copy);
    return -1;
  }
  std::memcpy(copy, data, static_cast<std::size_t>(bytes));
  header->lpData = copy;
  header->dwBufferLength = static_cast<uint32_t>(bytes);
  header->dwBytesRecorded = static_cast<uint32_t>(bytes);
  header->dwUser = 1;
  header->dwFlags = 0;
  header->dwLoops = 1;
  node->header = header;
  node->data = copy;
  node->bytes = bytes;
  {
    platform::CriticalSectionGuard hold(nxplay_lock());
    if (slot->blocksTail != nullptr) {
      slot->blocksTail->next = node;
    } else {
      slot->blocksHead = node;
    }
    slot->blocksTail = node;
  }
  // An unprepared block stays listed and is never written, nor counted.
  if (slot->waveOut->Prepare(header) != platform::kWaveNoError) {
    return -1;
  }
  const int result = slot->waveOut->Write(header);
  ++slot->writtenCount;
  return result == platform::kWaveNoError ? 0 : -1;
}

// Only the header address is compared: after a stop the block may already
// have been freed when its notice arrives, and must not be read.
void nxplay_device_block_done(PLAY_THREAD* slot, platform::WaveBlock* header) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  BLOCK_NODE* previous = nullptr;
  for (BLOCK_NODE* node = slot->blocksHead; node != nullptr; node = node->next) {
    if (node->header != header) {
      previous = node;
      continue;
    }
    (previous != nullptr ? previous->next : slot->blocksHead) = node->next;
    if (slot->blocksTail == node) {
      slot->blocksTail = previous;
    }
    FreeBlock(slot, node);
    return;
  }
}
