// The PCM queue: copies of what NXPlay_Play handed over, not yet written.
// The caller holds the library lock around every function here.
#include <climits>
#include <cstring>

#include "nxplay_internal.h"

PCM_NODE* nxplay_queue_make_node(const void* pcm, int32_t bytes) {
  auto* node = static_cast<PCM_NODE*>(nxplay_alloc_zeroed(1, sizeof(PCM_NODE)));
  auto* data = static_cast<char*>(nxplay_alloc_zeroed(1, static_cast<std::size_t>(bytes)));
  if (node == nullptr || data == nullptr) {
    nxplay_free(node);
    nxplay_free(data);
    return nullptr;
  }
  std::memcpy(data, pcm, static_cast<std::size_t>(bytes));
  node->data = data;
  node->bytes = bytes;
  return node;
}

void nxplay_queue_push(PLAY_THREAD* slot, PCM_NODE* node) {
  PCM_NODE** tail = &slot->pcmHead;
  while (*tail != nullptr) {
    tail = &(*tail)->next;
  }
  *tail = node;
}

void nxplay_queue_free_node(PCM_NODE* node) {
  if (node == nullptr) {
    return;
  }
  nxplay_free(node->data);
  nxplay_free(node);
}

int64_t nxplay_queue_total_bytes(const PLAY_THREAD* slot) {
  int64_t total = 0;
  for (const PCM_NODE* node = slot->pcmHead; node != nullptr; node = node->next) {
    total += node->bytes;
  }
  return total;
}

int32_t nxplay_queue_node_count(const PLAY_THREAD* slot) {
  int32_t count = 0;
  for (const PCM_NODE* node = slot->pcmHead; node != nullptr; node = node->next) {
    ++count;
  }
  return count;
}

// Joins the head's bytes in front of the second node's, so that an entry
// whose audio arrived in two pieces can be written as one block. Without a
// second node, or when the join cannot be made (no memory, or a size past
// what a count holds), the head stays as it is and the queue is unchanged.
bool nxplay_queue_merge_head(PLAY_THREAD* slot) {
  PCM_NODE* head = slot->pcmHead;
  if (head == nullptr || head->next == nullptr) {
    return false;
  }
  PCM_NODE* second = head->next;
  const int64_t joined = int64_t{head->bytes} + second->bytes;
  if (joined > INT32_MAX) {
    return false;
  }
  auto* data = static_cast<char*>(nxplay_alloc(static_cast<std::size_t>(joined)));
  if (data == nullptr) {
    return false;
  }
  std::memcpy(data, head->data, static_cast<std::size_t>(head->bytes));
  std::memcpy(data + head->bytes, second->data, static_cast<std::size_t>(second->bytes));
  nxplay_free(second->data);
  second->data = data;
  second->bytes = static_cast<int32_t>(joined);
  slot->pcmHead = second;
  nxplay_queue_free_node(head);
  return true;
}

// Drops the head's first `offset` bytes (they have been written) and puts
// what is left in front of the next node.
bool nxplay_queue_carry_rest(PLAY_THREAD* slot, int32_t offset) {
  PCM_NODE* head = slot->pcmHead;
  if (head == nullptr || offset <= 0 || offset > head->bytes) {
    return false;
  }
  head->bytes -= offset;
  if (head->bytes == 0) {
    // An empty node at the head would stop the feeder for good.
    slot->pcmHead = head->next;
    nxplay_queue_free_node(head);
    return true;
  }
  std::memmove(head->data, head->data + offset, static_cast<std::size_t>(head->bytes));
  nxplay_queue_merge_head(slot);
  return true;
}

void nxplay_queue_discard(PLAY_THREAD* slot) {
  platform::CriticalSectionGuard hold(nxplay_lock());
  PCM_NODE* node = slot->pcmHead;
  slot->pcmHead = nullptr;
  while (node != nullptr) {
    PCM_NODE* next = node->next;
    nxplay_queue_free_node(node);
    node = next;
  }
}
