// The registry of installed voices, keyed by their exact name.
#pragma once

#include <string>

#include "resource_managing/resource_manager.h"
#include "utilities/resource_loading/voices_loader.h"

class VoiceManager : public ResourceManager<resource::voice_loader::VoiceResource> {
 public:
  // Discovers the voices in `voices_directory` (the default folder when empty)
  // and adds the names not registered yet. Discovery errors pass through.
  void Initialize(const std::string& voices_directory);
};
