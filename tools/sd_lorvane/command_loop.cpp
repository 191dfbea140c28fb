/*
 * Runs the speech-dispatcher module protocol over the module's reader and writer. Each command
 * line is parsed and answered with a numbered reply. Commands that carry data first read a
 * following block that ends with a line ".". Settings blocks go through one reader that records
 * only the first problem but still reads to the end of the block, so the stream stays in step.
 * Message blocks are read by ReadDataBlock and handed to the session. The message settings persist
 * across commands within RunCommandLoop, and the loop ends on end of input, QUIT or a broken
 * writer.
 */
#include "command_loop.h"

#include <charconv>
#include <string>
#include <string_view>

#include "message_settings.h"
#include "module_log.h"
#include "ssml_marks.h"

namespace sd_lorvane {

namespace {

// A syntax problem is answered with 302, a refused value with 303.
constexpr std::string_view kBadSyntax = "ERROR BAD SYNTAX";
constexpr std::string_view kBadParameter = "ERROR INVALID PARAMETER OR VALUE";

// The audio settings the server sends; the plug-in plays through its own
// device, so they are taken and kept out of the way.
constexpr std::string_view kAudioKeys[] = {"audio_output_method",   "audio_oss_device",   "audio_alsa_device",
                                           "audio_nas_server",      "audio_pulse_server", "audio_pulse_device",
                                           "audio_pulse_min_length"};

// kEnd means input ended inside a block, which ends the loop. kAnswered means a reply was sent and
// the loop carries on.
enum class BlockResult { kAnswered, kEnd };

// Reads a "key=value" block up to "."; `apply` says whether a line is
// taken. Answers the block with `ok_text` or with the first problem.
template <typename Apply>
BlockResult ReadSettingsBlock(ModuleParts& parts, std::string_view kind, std::string_view ok_text, Apply apply) {
  // kind is either empty or ends in a space, so the reply reads "OK RECEIVING SETTINGS" or, for
  // example, "OK RECEIVING AUDIO SETTINGS".
  parts.writer.Send(Reply(207, "OK RECEIVING " + std::string(kind) + "SETTINGS"));
  // Only the first problem is kept; later lines are still read so that the closing "." is found.
  std::string problem_text;
  std::string problem_detail;
  std::string line;
  for (;;) {
    // Each line is awaited for at most data_timeout_ms.
    const ReadStatus status = parts.reader.Read(&line, parts.config.data_timeout_ms);
    if (status == ReadStatus::kEnd) return BlockResult::kEnd;
    // On a timeout the block is given up and answered at once.
    if (status == ReadStatus::kTimeout) {
      parts.writer.Send(Reply(302, kBadSyntax, "settings never ended with a line \".\""));
      return BlockResult::kAnswered;
    }
    if (status == ReadStatus::kTooLong) {
      // An overlong line is skipped rather than ending the block, so the reader stays aligned with
      // the closing ".".
      if (problem_text.empty()) {
        problem_text = kBadSyntax;
        problem_detail = "a settings line longer than " + std::to_string(parts.config.max_line_bytes) + " bytes";
      }
      continue;
    }
    if (line == ".") break;
    const auto setting = ParseSetting(line);
    if (!setting) {
      if (problem_text.empty()) {
        problem_text = kBadSyntax;
        problem_detail = "not a key=value line: " + line;
      }
      continue;
    }
    std::string refusal;
    // apply is called for every well-formed line, even after a problem. Accepted settings
    // therefore still take effect even though the reply reports an error.
    if (!apply(setting->first, setting->second, &refusal) && problem_text.empty()) {
      problem_text = kBadParameter;
      // When apply gives no reason, the offending line itself is quoted.
      problem_detail = refusal.empty() ? "cannot take " + line : refusal;
    }
  }
  if (problem_text.empty()) {
    parts.writer.Send(Reply(203, ok_text));
  } else {
    Log(LogLevel::kWarning, std::string(kind) + "settings refused: " + problem_detail);
    // The first problem decides the code: 302 for a syntax problem, 303 for a refused value.
    parts.writer.Send(Reply(problem_text == kBadSyntax ? 302 : 303, problem_text, problem_detail));
  }
  return BlockResult::kAnswered;
}

BlockResult HandleAudio(ModuleParts& parts) {
  // Each of the known audio keys is accepted and then ignored, except a "server" output method.
  // Any other key is refused.
  return ReadSettingsBlock(parts, "AUDIO ", "OK AUDIO INITIALIZED",
                           [](const std::string& key, const std::string& value, std::string* refusal) {
                             bool known = false;
                             for (std::string_view audio_key : kAudioKeys) known = known || key == audio_key;
                             if (!known) return false;
                             // Audio through the server would leave the plug-in's own
                             // device, and its stop and pause latency, behind.
                             if (key == "audio_output_method" && value == "server") {
                               *refusal = "the plug-in plays the audio itself";
                               return false;
                             }
                             return true;
                           });
}

BlockResult HandleLogLevel(ModuleParts& parts) {
  return ReadSettingsBlock(
      parts, "LOGLEVEL ", "OK LOGLEVEL SET", [](const std::string& key, const std::string& value, std::string*) {
        int level = 0;
        // from_chars must consume the whole value, so "3x" or "" is refused, as is any key other
        // than log_level.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
        if (key != "log_level" || error != std::errc() || end != value.data() + value.size()) {
          return false;
        }
        SetLogLevel(level);
        return true;
      });
}

void HandleDebug(ModuleParts& parts, const std::string& argument) {
  if (argument == "OFF") {
    // An empty path turns the debug file off.
    SetDebugFile("");
    parts.writer.Send(Reply(200, "OK DEBUGGING OFF"));
    return;
  }
  // The argument needs "ON " followed by at least one more character; "ON" or "ON " alone is a
  // syntax error.
  if (argument.rfind("ON ", 0) != 0 || argument.size() <= 3) {
    parts.writer.Send(Reply(302, kBadSyntax, "DEBUG takes ON <file> or OFF"));
    return;
  }
  // The path is everything after "ON ", including any further spaces.
  if (!SetDebugFile(argument.substr(3))) {
    parts.writer.Send(Reply(303, "CANT OPEN CUSTOM DEBUG FILE"));
    return;
  }
  parts.writer.Send(Reply(200, "OK DEBUGGING ON"));
}

void HandleListVoices(ModuleParts& parts) {
  const auto& voices = parts.plugin.voices();
  // With no voices the reply is 304, never an empty list.
  if (voices.empty()) {
    parts.writer.Send(Reply(304, "CANT LIST VOICES"));
    return;
  }
  // Each voice becomes one "200-" continuation line of name, language ("none" when missing) and a
  // third field that is always "none", followed by the final 200 line. The whole reply goes out in
  // a single Send.
  std::string reply;
  for (const Voice& voice : voices) {
    // A tab or line end from a voice's description would break the list.
    reply += "200-" + ProtocolSafeName(voice.name) + "\t" +
             (voice.language.empty() ? "none" : ProtocolSafeName(voice.language)) + "\tnone\n";
  }
  reply += Reply(200, "OK VOICE LIST SENT");
  parts.writer.Send(reply);
}

BlockResult HandleSpeak(ModuleParts& parts, MessageKind kind, const MessageSettings& settings) {
  // The 202 goes out before any data is read, because the client sends the message only after it.
  parts.writer.Send(Reply(202, "OK RECEIVING MESSAGE"));
  // The block is bounded by max_message_bytes and data_timeout_ms; each non-complete status is
  // answered here without reaching the session.
  const DataBlock block = ReadDataBlock(parts.reader, parts.config.max_message_bytes, parts.config.data_timeout_ms);
  switch (block.status) {
    case DataBlock::Status::kEnd:
      return BlockResult::kEnd;
    case DataBlock::Status::kUnterminated:
      Log(LogLevel::kWarning, "a message never ended with a line \".\"");
      parts.writer.Send(Reply(301, "ERROR CANT SPEAK", "the message never ended with a line \".\""));
      return BlockResult::kAnswered;
    case DataBlock::Status::kTooLong:
      Log(LogLevel::kWarning, "a message beyond the limits was dropped");
      parts.writer.Send(Reply(301, "ERROR CANT SPEAK",
                              "message longer than " + std::to_string(parts.config.max_message_bytes) +
                                  " bytes, or a line longer than " + std::to_string(parts.config.max_line_bytes)));
      return BlockResult::kAnswered;
    case DataBlock::Status::kComplete:
      break;
  }
  // An empty message is refused with 301 rather than passed to the session.
  if (block.text.empty()) {
    parts.writer.Send(Reply(301, "ERROR CANT SPEAK", "empty message"));
    return BlockResult::kAnswered;
  }
  // Only text may span several lines. A char, key or sound icon message of more than one line is
  // answered with 305.
  if (kind != MessageKind::kText && block.lines > 1) {
    parts.writer.Send(Reply(305, "DATA MORE THAN ONE LINE"));
    return BlockResult::kAnswered;
  }
  // Speak receives the settings as they stand when this command arrives.
  parts.session.Speak(kind, block.text, settings);
  return BlockResult::kAnswered;
}

}  // namespace

int RunCommandLoop(ModuleParts parts) {
  // Settings start at their defaults, and each SET block changes them for every later message.
  MessageSettings settings;
  std::string line;
  while (!parts.writer.broken()) {
    // Commands are read with a timeout of -1, unlike the lines of data blocks.
    const ReadStatus status = parts.reader.Read(&line, -1);
    if (status == ReadStatus::kEnd) return 0;
    if (status == ReadStatus::kTooLong) {
      Log(LogLevel::kWarning, "a command line beyond the limit was dropped");
      parts.writer.Send(
          Reply(302, kBadSyntax, "line longer than " + std::to_string(parts.config.max_line_bytes) + " bytes"));
      continue;
    }
    // Any other status, such as a timeout, is ignored and the loop reads again.
    if (status != ReadStatus::kLine) continue;
    const ParsedCommand command = ParseCommandLine(line);
    BlockResult result = BlockResult::kAnswered;
    switch (command.command) {
      case Command::kSpeak:
        result = HandleSpeak(parts, MessageKind::kText, settings);
        break;
      case Command::kChar:
        result = HandleSpeak(parts, MessageKind::kChar, settings);
        break;
      case Command::kKey:
        result = HandleSpeak(parts, MessageKind::kKey, settings);
        break;
      case Command::kSoundIcon:
        result = HandleSpeak(parts, MessageKind::kSoundIcon, settings);
        break;
      case Command::kStop:
        // STOP and PAUSE send no reply from this loop.
        parts.session.Stop();
        break;
      case Command::kPause:
        parts.session.Pause();
        break;
      case Command::kListVoices:
        HandleListVoices(parts);
        break;
      case Command::kSet:
        // SET uses the same block reader, with ApplySetting deciding each key and changing
        // settings in place for every accepted line.
        result = ReadSettingsBlock(parts, "", "OK SETTINGS RECEIVED",
                                   [&settings](const std::string& key, const std::string& value, std::string*) {
                                     return ApplySetting(&settings, key, value);
                                   });
        break;
      case Command::kAudio:
        result = HandleAudio(parts);
        break;
      case Command::kLogLevel:
        result = HandleLogLevel(parts);
        break;
      case Command::kDebug:
        HandleDebug(parts, command.argument);
        break;
      case Command::kQuit:
        // The session gets up to three seconds to stop speaking before the 210 reply is sent and
        // the loop ends with 0.
        parts.session.StopAndWait(std::chrono::seconds(3));
        parts.writer.Send(Reply(210, "OK QUIT"));
        return 0;
      // INIT is answered like an unknown command.
      case Command::kInit:
      case Command::kUnknown:
        // Only the first 80 bytes of the line are logged.
        Log(LogLevel::kWarning, "unknown command: " + line.substr(0, 80));
        parts.writer.Send(Reply(300, "ERR UNKNOWN COMMAND"));
        break;
    }
    if (result == BlockResult::kEnd) return 0;
  }
  // A broken writer ends the loop with 2; end of input and QUIT return 0.
  return 2;
}

}  // namespace sd_lorvane
