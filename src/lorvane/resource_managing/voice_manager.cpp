/*
 * Registers each discovered voice under its exact name. A repeated name keeps its first entry, and
 * the count logged is the registry's total size.
 */
#include "resource_managing/voice_manager.h"

void VoiceManager::Initialize(const std::string& voices_directory) {
  LV_DEBUG("VoiceManager::Initialize from '{}'", voices_directory);
  for (const auto& voice : resource::voice_loader::GetAllVoices(voices_directory)) {
    LV_TRACE("VoiceManager::Initialize adding voice '{}'", voice.name);
    Insert(voice.name, voice);
  }
  LV_INFO("VoiceManager::Initialize loaded {} voices", resources_.size());
}
