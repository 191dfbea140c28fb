// The file form of the engines' GPC objects: one envelope around an
// engine's own payload, so that every engine refuses the same faults the
// same way.
//
// Layout, little-endian, no padding:
//   0  4  magic "LGPC"
//   4  2  format version (GPC_FILE_VERSION); a reader refuses a newer one
//   6  2  engine (GPC_FILE_ENGINE_*)
//   8  8  language code, ASCII, zero-padded ("eng")
//  16  4  payload length in bytes (at most GPC_FILE_MAX_PAYLOAD)
//  20  4  CRC-32 (IEEE) of bytes 0..19 and of the payload
//  24  .. payload; the file ends with it
//
// The payload is read back with GpcReader, which refuses to read past its
// end, so a payload that lies about its own counts is refused too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define GPC_FILE_VERSION 1
#define GPC_FILE_HEADER_BYTES 24
#define GPC_FILE_LANGUAGE_BYTES 8
#define GPC_FILE_MAX_PAYLOAD (64u * 1024u * 1024u)

#define GPC_FILE_ENGINE_TONE 1
#define GPC_FILE_ENGINE_ESPEAK 2

enum GpcFileStatus {
  GPC_FILE_OK = 0,
  GPC_FILE_ERR_OPEN,       // no such file, or it cannot be read
  GPC_FILE_ERR_SHORT,      // shorter than the header
  GPC_FILE_ERR_MAGIC,      // not a GPC file
  GPC_FILE_ERR_VERSION,    // written by a newer version of the format
  GPC_FILE_ERR_TRUNCATED,  // the payload is shorter or longer than the header says
  GPC_FILE_ERR_CHECKSUM,   // the bytes were changed
  GPC_FILE_ERR_ENGINE,     // written by another engine
  GPC_FILE_ERR_LANGUAGE,   // written by another language's voice
  GPC_FILE_ERR_PAYLOAD,    // the engine's payload is malformed
  GPC_FILE_ERR_WRITE,      // the file could not be written
};

// Which engine and language a file belongs to.
struct GpcFileIdentity {
  uint16_t engine;
  char language[GPC_FILE_LANGUAGE_BYTES + 1];  // zero-terminated
};

// The identity of an engine's voice; language is cut to its field.
GpcFileIdentity gpc_file_identity(uint16_t engine, const char* language);

// Writes the payload into a new file at path (replacing one): GPC_FILE_OK or
// GPC_FILE_ERR_WRITE.
int gpc_file_write(const char* path, const GpcFileIdentity& identity, const std::vector<uint8_t>& payload);

// Reads the payload of the file at path, checking it against `expected`:
// GPC_FILE_OK with the payload, or the first fault found.
int gpc_file_read(const char* path, const GpcFileIdentity& expected, std::vector<uint8_t>* payload);

// A sentence for the log, naming the fault.
const char* gpc_file_status_text(int status);

uint32_t gpc_file_crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0);

// Builds a payload.
class GpcWriter {
 public:
  void U32(uint32_t value);
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void Bytes(const void* data, size_t count);
  // A length-prefixed string.
  void Text(const std::string& text);
  std::vector<uint8_t>& Data() { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Reads a payload; every read past its end fails and leaves the reader
// failed, so a caller checks Ok() once at the end.
class GpcReader {
 public:
  explicit GpcReader(const std::vector<uint8_t>& data) : data_(data) {}
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // A length-prefixed string of at most maxLength bytes.
  std::string Text(size_t maxLength);
  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && at_ == data_.size(); }
  // Marks the payload malformed (a value out of range).
  void Fail() { ok_ = false; }

 private:
  bool Take(size_t count, const uint8_t** bytes);
  const std::vector<uint8_t>& data_;
  size_t at_ = 0;
  bool ok_ = true;
};
