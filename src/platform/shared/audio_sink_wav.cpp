// The WAV sink: stores what plays in a RIFF/WAVE file, so speech can be
// checked and heard on machines without a sound card.
//
// The header goes out at open with empty sizes and is patched at Finish, so
// a file cut short by a crash is still recognisable. File I/O goes through
// SystemCalls() so tests can fill the disk. A failed write is final: the
// sink stops writing, keeps the header consistent with the data that made
// it, and Finish reports MMSYSERR_ERROR.
#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/shared/audio_sink.h"
#include "platform/system_calls.h"

namespace platform {
namespace {

constexpr std::size_t kHeaderBytes = 44;
// Header fields after the RIFF size: "WAVE", the fmt chunk, the data chunk header.
constexpr std::uint32_t kRiffOverhead = kHeaderBytes - 8;
// The data size must fit the 32-bit field, with the RIFF size beyond it.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - kRiffOverhead - 1;

using Header = std::array<unsigned char, kHeaderBytes>;

class HeaderWriter {
 public:
  explicit HeaderWriter(Header* header) : header_(*header) {}
  void Tag(const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) header_[at_++] = static_cast<unsigned char>(tag[i]);
  }
  void U16(std::uint16_t value) { Little(value, 2); }
  void U32(std::uint32_t value) { Little(value, 4); }

 private:
  void Little(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header_[at_++] = static_cast<unsigned char>(value >> (8 * i));
  }
  Header& header_;
  std::size_t at_ = 0;
};

Header MakeHeader(const WaveFormat& format, std::uint32_t data_bytes, std::uint32_t pad_bytes) {
  Header header{};
  HeaderWriter out(&header);
  out.Tag("RIFF");
  out.U32(kRiffOverhead + data_bytes + pad_bytes);
  out.Tag("WAVE");
  out.Tag("fmt ");
  out.U32(16);
  out.U16(format.wFormatTag);
  out.U16(format.nChannels);
  out.U32(format.nSamplesPerSec);
  out.U32(format.nAvgBytesPerSec);
  out.U16(format.nBlockAlign);
  out.U16(format.wBitsPerSample);
  out.Tag("data");
  out.U32(data_bytes);
  return header;
}

// Writes all of `bytes` or reports why not; a short write is continued.
bool WriteAll(int fd, const void* data, std::size_t bytes) {
  const char* next = static_cast<const char*>(data);
  while (bytes > 0) {
    const long written = SystemCalls().write(fd, next, bytes);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    bytes -= static_cast<std::size_t>(written);
  }
  return true;
}

class WavSink final : public AudioSink {
 public:
  WavSink(std::string_view path, bool paced) : path_(path), paced_(paced) {}
  ~WavSink() override {
    if (fd_ >= 0) SystemCalls().close(fd_);
  }

  int Open(const WaveFormat& format) override;
  int Play(const char* data, std::size_t bytes) override;
  int Finish() override;
  SinkTiming Timing() const override {
    return paced_ ? SinkTiming::kDeviceClock : SinkTiming::kImmediate;
  }

 private:
  bool PatchHeader();

  const std::string path_;
  const bool paced_;
  WaveFormat format_;
  int fd_ = -1;
  std::uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

int WavSink::Open(const WaveFormat& format) {
  format_ = format;
  fd_ = SystemCalls().open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd_ < 0) return kWaveError;
  const Header header = MakeHeader(format_, 0, 0);
  if (!WriteAll(fd_, header.data(), header.size())) {
    SystemCalls().close(fd_);
    fd_ = -1;
    return kWaveError;
  }
  return kWaveNoError;
}

int WavSink::Play(const char* data, std::size_t bytes) {
  if (failed_ || fd_ < 0) return kWaveError;
  if (data_bytes_ + bytes > kMaxDataBytes || !WriteAll(fd_, data, bytes)) {
    failed_ = true;
    return kWaveError;
  }
  data_bytes_ += bytes;
  return kWaveNoError;
}

// RIFF chunks are word aligned: odd data gets one pad byte, counted by the
// RIFF size but not by the data size. After a failed write the file may end
// in a torn piece, so no pad is appended there.
bool WavSink::PatchHeader() {
  const std::uint32_t pad = (!failed_ && data_bytes_ % 2 != 0) ? 1 : 0;
  if (pad != 0) {
    const char zero = 0;
    if (!WriteAll(fd_, &zero, 1)) return false;
  }
  const Header header = MakeHeader(format_, static_cast<std::uint32_t>(data_bytes_), pad);
  if (SystemCalls().lseek(fd_, 0, SEEK_SET) != 0) return false;
  return WriteAll(fd_, header.data(), header.size());
}

int WavSink::Finish() {
  if (fd_ < 0) return kWaveError;
  bool complete = PatchHeader();
  complete = SystemCalls().fsync(fd_) == 0 && complete;
  complete = SystemCalls().close(fd_) == 0 && complete;
  fd_ = -1;
  return complete && !failed_ ? kWaveNoError : kWaveError;
}

}  // namespace

std::unique_ptr<AudioSink> CreateWavSink(std::string_view path, bool paced) {
  return std::make_unique<WavSink>(path, paced);
}

}  // namespace platform
