/*
 * Reads and writes the GPC envelope described in gpc_file.h. gpc_file_write builds the 24-byte
 * header, computes a CRC over it and the payload, and writes both. gpc_file_read loads the whole
 * file through ReadAll, and CheckHeader refuses it at the first fault, tested in a fixed order.
 * GpcWriter and GpcReader build and parse payloads with the same little-endian helpers, and the
 * reader's sticky failure flag lets a caller test once after many reads.
 */
#include "gpc_file.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'L', 'G', 'P', 'C'};
// The checksum field at 20 covers every byte before it, so kChecksumAt also serves as the count of
// checksummed header bytes.
constexpr size_t kVersionAt = 4;
constexpr size_t kEngineAt = 6;
constexpr size_t kLanguageAt = 8;
constexpr size_t kLengthAt = 16;
constexpr size_t kChecksumAt = 20;

// Builds the table-driven CRC-32 table for the reflected IEEE polynomial at compile time. Entry n
// is n run through eight shift-and-xor steps.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Little-endian, assembled from the last byte down: bytes 01 02 03 04 give 0x04030201.
uint32_t GetU32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// Chains the CRC: the result over header bytes 0..19 seeds the pass over the payload, which equals
// one CRC over both joined. The checksum field itself is never covered.
uint32_t Checksum(const uint8_t* header, const std::vector<uint8_t>& payload) {
  const uint32_t crc = gpc_file_crc32(header, kChecksumAt);
  return gpc_file_crc32(payload.data(), payload.size(), crc);
}

// The whole file, at most `limit` bytes of it; false when it cannot be read.
bool ReadAll(const char* path, size_t limit, std::vector<uint8_t>* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[4096];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes->insert(bytes->end(), chunk, chunk + got);
    // Memory stays bounded. The error reported is GPC_FILE_ERR_TRUNCATED, not an open error,
    // because ok stays true.
    if (bytes->size() > limit) break;  // longer than any valid file: the length check refuses it
    // A short read means end of file or an error, and ferror tells them apart; only an error makes
    // the read fail.
    if (got < sizeof chunk) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  return ok;
}

int CheckHeader(const std::vector<uint8_t>& file, const GpcFileIdentity& expected) {
  // Six bytes suffice for the magic and version tests, so a short file of a newer version reports
  // the version fault. The full 24 bytes are demanded only after that.
  if (file.size() < kEngineAt) return GPC_FILE_ERR_SHORT;
  if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return GPC_FILE_ERR_MAGIC;
  if (GetU16(file.data() + kVersionAt) > GPC_FILE_VERSION) return GPC_FILE_ERR_VERSION;
  if (file.size() < GPC_FILE_HEADER_BYTES) return GPC_FILE_ERR_SHORT;
  const uint32_t length = GetU32(file.data() + kLengthAt);
  // The length must match exactly: with 10 payload bytes present and 12 announced, 34 - 24 != 12
  // refuses it. Trailing extra bytes are refused the same way.
  if (length > GPC_FILE_MAX_PAYLOAD || file.size() - GPC_FILE_HEADER_BYTES != length) return GPC_FILE_ERR_TRUNCATED;
  const std::vector<uint8_t> payload(file.begin() + GPC_FILE_HEADER_BYTES, file.end());
  // The checksum is tested before engine and language, so a damaged file reports a checksum fault
  // even when its identity also differs.
  if (Checksum(file.data(), payload) != GetU32(file.data() + kChecksumAt)) return GPC_FILE_ERR_CHECKSUM;
  if (GetU16(file.data() + kEngineAt) != expected.engine) return GPC_FILE_ERR_ENGINE;
  // The extra zeroed byte terminates a language that fills all eight bytes, so strcmp stops inside
  // the array.
  char language[GPC_FILE_LANGUAGE_BYTES + 1] = {};
  std::memcpy(language, file.data() + kLanguageAt, GPC_FILE_LANGUAGE_BYTES);
  if (std::strcmp(language, expected.language) != 0) return GPC_FILE_ERR_LANGUAGE;
  return GPC_FILE_OK;
}

}  // namespace

uint32_t gpc_file_crc32(const uint8_t* bytes, size_t count, uint32_t crc) {
  // The inversions make the default seed 0 start from all ones, and let a previous result be
  // passed back as crc to continue over more bytes.
  crc = ~crc;
  for (size_t i = 0; i < count; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

GpcFileIdentity gpc_file_identity(uint16_t engine, const char* language) {
  GpcFileIdentity identity{engine, {}};
  // snprintf cuts a longer code to eight characters: "english-long" becomes "english-". A null
  // language leaves the field all zero.
  if (language != nullptr) std::snprintf(identity.language, sizeof identity.language, "%s", language);
  return identity;
}

int gpc_file_write(const char* path, const GpcFileIdentity& identity, const std::vector<uint8_t>& payload) {
  if (path == nullptr || payload.size() > GPC_FILE_MAX_PAYLOAD) return GPC_FILE_ERR_WRITE;
  // The header starts zeroed, so the language is zero-padded and the checksum field is still zero
  // while the CRC is computed.
  uint8_t header[GPC_FILE_HEADER_BYTES] = {};
  std::memcpy(header, kMagic, sizeof kMagic);
  PutU16(header + kVersionAt, GPC_FILE_VERSION);
  PutU16(header + kEngineAt, identity.engine);
  std::memcpy(header + kLanguageAt, identity.language, strnlen(identity.language, GPC_FILE_LANGUAGE_BYTES));
  PutU32(header + kLengthAt, static_cast<uint32_t>(payload.size()));
  PutU32(header + kChecksumAt, Checksum(header, payload));
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return GPC_FILE_ERR_WRITE;
  bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  written = written && std::fwrite(payload.data(), 1, payload.size(), file) == payload.size();
  // fclose comes first in the expression, so the file is always closed. A failed close, which can
  // lose buffered bytes, counts as a failed write.
  written = std::fclose(file) == 0 && written;
  if (!written) std::remove(path);  // half a file would only be refused later
  return written ? GPC_FILE_OK : GPC_FILE_ERR_WRITE;
}

int gpc_file_read(const char* path, const GpcFileIdentity& expected, std::vector<uint8_t>* payload) {
  std::vector<uint8_t> file;
  // The limit is the largest valid file: header plus maximum payload.
  if (path == nullptr || !ReadAll(path, GPC_FILE_HEADER_BYTES + GPC_FILE_MAX_PAYLOAD, &file)) return GPC_FILE_ERR_OPEN;
  const int status = CheckHeader(file, expected);
  if (status != GPC_FILE_OK) return status;
  // The caller's payload is changed only after every check passes.
  payload->assign(file.begin() + GPC_FILE_HEADER_BYTES, file.end());
  return GPC_FILE_OK;
}

const char* gpc_file_status_text(int status) {
  switch (status) {
    case GPC_FILE_OK:
      return "read";
    case GPC_FILE_ERR_OPEN:
      return "cannot be opened";
    case GPC_FILE_ERR_SHORT:
      return "is shorter than a GPC file header";
    case GPC_FILE_ERR_MAGIC:
      return "is not a GPC file";
    case GPC_FILE_ERR_VERSION:
      return "was written by a newer version";
    case GPC_FILE_ERR_TRUNCATED:
      return "does not hold the payload its header announces";
    case GPC_FILE_ERR_CHECKSUM:
      return "fails its checksum";
    case GPC_FILE_ERR_ENGINE:
      return "was written by another engine";
    case GPC_FILE_ERR_LANGUAGE:
      return "was written for another language";
    case GPC_FILE_ERR_PAYLOAD:
      return "holds a malformed object";
    case GPC_FILE_ERR_WRITE:
      return "cannot be written";
    default:
      return "has an unknown fault";
  }
}

void GpcWriter::U32(uint32_t value) {
  uint8_t bytes[4];
  PutU32(bytes, value);
  data_.insert(data_.end(), bytes, bytes + 4);
}

void GpcWriter::Bytes(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  data_.insert(data_.end(), bytes, bytes + count);
}

void GpcWriter::Text(const std::string& text) {
  // A four-byte little-endian length, then the bytes with no terminator, so "eng" takes 7 bytes.
  U32(static_cast<uint32_t>(text.size()));
  Bytes(text.data(), text.size());
}

bool GpcReader::Take(size_t count, const uint8_t** bytes) {
  // at_ never exceeds the size, so the subtraction cannot wrap. Once the reader has failed, every
  // later read fails without moving at_.
  if (!ok_ || data_.size() - at_ < count) {
    ok_ = false;
    return false;
  }
  *bytes = data_.data() + at_;
  at_ += count;
  return true;
}

uint32_t GpcReader::U32() {
  const uint8_t* bytes = nullptr;
  return Take(4, &bytes) ? GetU32(bytes) : 0;
}

std::string GpcReader::Text(size_t maxLength) {
  const uint32_t length = U32();
  // An over-long length fails the reader without consuming the string's bytes.
  if (length > maxLength) {
    ok_ = false;
    return {};
  }
  const uint8_t* bytes = nullptr;
  return Take(length, &bytes) ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
}
