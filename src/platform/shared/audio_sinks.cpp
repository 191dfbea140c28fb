// The one table of output backends, and how a LORVANE_AUDIO_DEVICE value
// picks a row of it: "<name>", "<name>:<argument>", and for the rows that can
// run unpaced, a trailing ",fast". The system's sink (ALSA) joins the
// portable rows; its PCM names may themselves hold commas ("hw:0,0"), so
// ",fast" is only split off where a row accepts it.
#include <optional>
#include <string_view>

#include "platform/shared/audio_sink.h"

namespace platform {
namespace {

enum class Argument { kNone, kOptional, kRequired };

struct SinkKind {
  std::string_view name;
  Argument argument;
  bool accepts_fast;
  std::unique_ptr<AudioSink> (*create)(std::string_view argument, bool fast);
};

constexpr SinkKind kPortableKinds[] = {
    {"wav", Argument::kRequired, true,
     [](std::string_view path, bool fast) { return CreateWavSink(path, !fast); }},
    {"null", Argument::kNone, true,
     [](std::string_view, bool fast) { return CreateNullSink(!fast); }},
};

constexpr std::string_view kFastSuffix = ",fast";

// The system sink's row, made from the backend's entry (a function pointer
// cannot be captured in a constant row).
std::unique_ptr<AudioSink> CreateSystemSink(std::string_view argument, bool) {
  return SystemSink().create(argument);
}

std::optional<SinkKind> FindKind(std::string_view name) {
  for (const SinkKind& kind : kPortableKinds) {
    if (kind.name == name) return kind;
  }
  const SystemSinkKind system = SystemSink();
  if (!system.name.empty() && system.name == name) {
    return SinkKind{system.name, Argument::kOptional, false, CreateSystemSink};
  }
  return std::nullopt;
}

}  // namespace

int CreateAudioSink(const char* setting, std::unique_ptr<AudioSink>* out) {
  const std::string_view value =
      (setting == nullptr || *setting == '\0') ? SystemSink().name : std::string_view(setting);
  const std::size_t name_end = value.find_first_of(":,");
  const std::optional<SinkKind> kind = value.empty() ? std::nullopt : FindKind(value.substr(0, name_end));
  if (!kind) return kWaveBadDeviceId;

  std::string_view rest = name_end == std::string_view::npos ? "" : value.substr(name_end);
  bool fast = false;
  if (kind->accepts_fast && rest.ends_with(kFastSuffix)) {
    fast = true;
    rest.remove_suffix(kFastSuffix.size());
  }
  const bool has_argument = !rest.empty();
  if (has_argument && (rest.front() != ':' || rest.size() == 1)) return kWaveBadDeviceId;
  if (has_argument && kind->argument == Argument::kNone) return kWaveBadDeviceId;
  if (!has_argument && kind->argument == Argument::kRequired) return kWaveBadDeviceId;

  *out = kind->create(has_argument ? rest.substr(1) : std::string_view(), fast);
  return *out ? kWaveNoError : kWaveNoMemory;
}

}  // namespace platform
