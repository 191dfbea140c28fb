// What raw and WAV file processing share: the input read in whole pieces,
// an output file that is deleted again unless the job succeeds, a handle
// held for the length of a job, and the piece-by-piece processing itself.
// Failures leave the cause in errno. The files are the system's own
// (effect_file_posix.cpp, effect_file_win32.cpp), always in binary mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "nxeffect/veapi.h"

namespace nxeffect {

class InputFile {
 public:
  explicit InputFile(const char* path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Reads up to `length` bytes, fewer only at the end of the file; -1 on failure.
  int64_t Read(void* bytes, std::size_t length);
  // Reads exactly `length` bytes; a short file fails with errno 22.
  bool ReadExact(void* bytes, std::size_t length);
  // The bytes between the read position and the end of the file; -1 on failure.
  int64_t Remaining() const;
  // Whether `path` names this very file.
  bool IsSameFileAs(const char* path) const;

 private:
  int fd_;
  std::string path_;
};

class OutputFile {
 public:
  // Creates or truncates `path` with permission 0644.
  explicit OutputFile(const char* path);
  // Closes the file, and deletes it unless Finish succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* bytes, std::size_t length);
  bool WriteAt(int64_t offset, const void* bytes, std::size_t length);
  // Closes the file and keeps it; false when the close reports a failed write.
  bool Finish();

 private:
  void Discard();
  void RemoveIfOurs();

  int fd_;
  std::string path_;
  bool regular_ = false;  // only a regular file of ours is ever deleted
  // Which file we created, where the system can tell (device and file
  // number); a file that has replaced ours at the path is never deleted.
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

// One library user with one open handle, for the length of a file job.
class JobHandle {
 public:
  JobHandle(int32_t preset, float samplingRate, int32_t encoding);
  ~JobHandle();
  JobHandle(const JobHandle&) = delete;
  JobHandle& operator=(const JobHandle&) = delete;

  VEAPI_HANDLE* get() const { return handle_; }

 private:
  VEAPI_HANDLE* handle_;
};

// Processes up to `limit` input bytes in pieces of 1600 and writes each
// piece's output. The number of bytes written, or -1. A piece that yields no
// output (a lone byte of 16-bit PCM, say) fails the job with errno 22.
int64_t ProcessPieces(VEAPI_HANDLE* handle, InputFile& input, OutputFile& output, uint64_t limit);

}  // namespace nxeffect
