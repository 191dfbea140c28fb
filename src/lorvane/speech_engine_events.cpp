// SpeechEngine: SDK events and log lines, and the calls of the host's callback.
//
// EventProc runs on SDK threads. It only logs and queues: it never takes
// mutex_ (a speak request holds it while stopping earlier speech, and the SDK
// may deliver events during that stop) and never calls the host.
#include <exception>

#include "log/log.h"
#include "mark_index.h"
#include "nxapi_wrapper/nxapi_wrapper.h"
#include "speech_engine.h"

namespace {

void PrintAudioEvent(const EVENT_PARAM& param) {
  LV_TRACE(
      "\neventParam\nId: {}\nnTextStartOffset: {}\nnTextEndOffset: {}\nszStrValue: {}\n"
      "nOffsetInStream: {}\nnOffsetInBuffer: {}\nnError: {}\nnBufferSize: {}",
      param.Id, param.nTextStartOffset, param.nTextEndOffset, param.szStrValue, param.nOffsetInStream,
      param.nOffsetInBuffer, param.nError, param.nBufferSize);
}

// The record's name field, bounded: a record without its terminating zero
// still yields a string that ends inside the field.
std::string MarkName(const EVENT_PARAM& param) {
  const char* name = param.szStrValue;
  std::size_t length = 0;
  while (length < sizeof(param.szStrValue) && name[length] != '\0') ++length;
  return std::string(name, length);
}

}  // namespace

void SpeechEngine::EventProc(VOICE_INFO* handle, int id, EVENT_PARAM* param) {
  try {
    auto* engine = static_cast<SpeechEngine*>(nxapi_wrapper::GetUserData(handle));
    if (engine == nullptr) {
      LV_ERROR("EventProc: engine is null in user data");
      return;
    }
    EVENT_PARAM copy{};
    if (param != nullptr) copy = *param;
    engine->HandleEvent(handle, id, copy);
  } catch (const std::exception& e) {
    // Nothing may travel back into the SDK's thread.
    LV_ERROR("EventProc failed with exception: {}", e.what());
  }
}

void SpeechEngine::HandleEvent(VOICE_INFO* handle, int id, const EVENT_PARAM& param) {
  const ERROR_INFO* error = nxapi_wrapper::GetLastErrorInfo(handle);
  const char* api_error = error != nullptr ? error->szErrorMessage : "";
  LV_DEBUG("EventProc: old={} new={} param_err={} api_err={}", last_event_.load(), id, param.nError, api_error);
  switch (id) {
    case AUDIO_EVENT_TTS_MARK:
      LV_DEBUG("AUDIO_EVENT_TTS_MARK");
      PrintAudioEvent(param);
      QueueMarkCallback(MarkName(param));
      break;
    case AUDIO_EVENT_FAILURE:
      LV_ERROR("AUDIO_EVENT_FAILURE: err={}, msg={}, param_err={}", error != nullptr ? error->nErrorCode : 0, api_error,
               param.nError);
      PrintAudioEvent(param);
      break;
    case AUDIO_EVENT_READY_PLAY:
      LV_DEBUG("AUDIO_EVENT_READY_PLAY");
      QueueEndCallback();
      break;
    default:
      LV_DEBUG("AUDIO_EVENT: {}", param.Id);
      PrintAudioEvent(param);
      break;
  }
  last_event_ = id;
}

// A mark reached just before a Stop may still wait in the queue when Stop
// returns; the host has stopped that speech and must not see it move on.
// Its end (-1) is still delivered.
void SpeechEngine::QueueMarkCallback(const std::string& mark_name) {
  if (callback_.load() == nullptr || !callback_worker_) return;
  const RequestId request = speaking_request_.load();
  callback_worker_->Submit(
      [this, request](const std::string& name) {
        const int index = MarkNameToIndex(name);
        if (request <= stopped_through_.load()) {
          LV_DEBUG("AUDIO_EVENT_TTS_MARK index={} dropped: its request was stopped", index);
          return;
        }
        LV_DEBUG("AUDIO_EVENT_TTS_MARK index={}", index);
        IndexReached(index);
      },
      mark_name);
}

void SpeechEngine::QueueEndCallback() {
  if (callback_.load() == nullptr || !callback_worker_) return;
  callback_worker_->Submit([this] { IndexReached(-1); });
}

void SpeechEngine::IndexReached(int index) {
  const IndexCallback callback = callback_.load();
  if (callback == nullptr) return;
  try {
    callback(index);
  } catch (const std::exception& e) {
    LV_ERROR("IndexReached callback threw: {}", e.what());
  } catch (...) {
    LV_ERROR("IndexReached callback threw unknown exception");
  }
}

void SpeechEngine::LogCallback(const char* header, const char* message, int level, void*) {
  const char* safe_header = header != nullptr ? header : "";
  const char* safe_message = message != nullptr ? message : "";
  try {
    switch (level) {
      case 0:
        LV_DEBUG("NXAPI: {} {}", safe_header, safe_message);
        break;
      case 1:
        LV_TRACE("NXAPI: {} {}", safe_header, safe_message);
        break;
      case 2:
        LV_INFO("NXAPI: {} {}", safe_header, safe_message);
        break;
      case 3:
        LV_WARN("NXAPI: {} {}", safe_header, safe_message);
        break;
      case 4:
        LV_ERROR("NXAPI: {} {}", safe_header, safe_message);
        break;
      case 5:
        LV_ERROR("NXAPI FATAL: {} {}", safe_header, safe_message);
        break;
      default:
        LV_INFO("NXAPI: {} {}", safe_header, safe_message);
        break;
    }
  } catch (...) {
    // A log line that cannot be written must not unwind into the SDK.
  }
}
