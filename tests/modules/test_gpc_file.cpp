// The GPC file envelope both engines share: a file comes back only when it
// is whole and is the reader's own engine and language; every fault is
// refused with its own status, and a payload is never read past its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/temp_dir.h"
#include "gpc_file.h"

namespace lorvane::test {
namespace {

// Default identity for every read in the fixture: the tone engine with language "ENG"; a case
// passes another identity only to test a mismatch.
const GpcFileIdentity kToneEnglish = gpc_file_identity(GPC_FILE_ENGINE_TONE, "ENG");

// Reads the file as raw bytes, with no newline translation, so byte offsets match what the writer
// produced.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so bytes written for an earlier case on the same path never remain past the new
// end.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Rewrites the checksum after an edit of the header, so that the edit is
// what the reader sees.
void Reseal(std::vector<uint8_t>* file) {
  // The checksum covers header bytes 0 to 19, then the payload after the header, skipping its own
  // four bytes at 20 to 23; the running value is carried from the first call into the second. The
  // result is stored low byte first, so 0x11223344 becomes 44 33 22 11.
  uint32_t crc = gpc_file_crc32(file->data(), 20);
  crc = gpc_file_crc32(file->data() + GPC_FILE_HEADER_BYTES, file->size() - GPC_FILE_HEADER_BYTES, crc);
  for (int i = 0; i < 4; ++i) (*file)[20 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

class GpcFileTest : public ::testing::Test {
 protected:
  // Each test starts from a genuine file built by the real writer from a known payload (-7, then
  // "payload"). Its exact bytes are kept so that each case edits a copy of them.
  void SetUp() override {
    GpcWriter writer;
    writer.I32(-7);
    writer.Text("payload");
    payload_ = writer.Data();
    // If the write fails here, the test stops before any case runs against a missing or partial
    // file.
    ASSERT_EQ(gpc_file_write(good_.string().c_str(), kToneEnglish, payload_), GPC_FILE_OK);
    bytes_ = ReadBytes(good_);
  }

  // Writes to a second path so that good_ stays intact for other reads. Only the status matters
  // here; the payload read back is discarded.
  int Read(const std::vector<uint8_t>& bytes, const GpcFileIdentity& identity = kToneEnglish) {
    WriteBytes(edited_, bytes);
    std::vector<uint8_t> payload;
    return gpc_file_read(edited_.string().c_str(), identity, &payload);
  }

  TempDir dir_;
  std::filesystem::path good_ = dir_.path() / "good.gpc";
  std::filesystem::path edited_ = dir_.path() / "edited.gpc";
  std::vector<uint8_t> payload_;
  std::vector<uint8_t> bytes_;
};

TEST_F(GpcFileTest, AWholeFileReadsBackItsPayload) {
  // The file holds nothing but the header and the payload, with no padding or trailer.
  ASSERT_EQ(bytes_.size(), GPC_FILE_HEADER_BYTES + payload_.size());
  // Bytes 0 to 3 are the magic, bytes 4 and 5 hold version 1, byte 6 is the engine and byte 7 is
  // zero.
  EXPECT_EQ(std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + 8),
            (std::vector<uint8_t>{'L', 'G', 'P', 'C', 1, 0, GPC_FILE_ENGINE_TONE, 0}));
  std::vector<uint8_t> payload;
  ASSERT_EQ(gpc_file_read(good_.string().c_str(), kToneEnglish, &payload), GPC_FILE_OK);
  EXPECT_EQ(payload, payload_);
  GpcReader reader(payload);
  EXPECT_EQ(reader.I32(), -7);
  // 64 is only an upper limit; "payload" is 7 characters and fits within it.
  EXPECT_EQ(reader.Text(64), "payload");
  // The whole payload must be used up: nothing may be left over after the two values.
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(GpcFileTest, EveryFaultIsRefusedWithItsStatus) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    GpcFileIdentity reader;
    int status;
  };
  std::vector<Case> cases;
  // Copies the good bytes before editing, so no case affects bytes_ or the other cases.
  const auto edited = [&](auto edit) {
    std::vector<uint8_t> bytes = bytes_;
    edit(&bytes);
    return bytes;
  };
  cases.push_back({"empty", {}, kToneEnglish, GPC_FILE_ERR_SHORT});
  cases.push_back({"bad magic", edited([](auto* b) { (*b)[0] = 'X'; }), kToneEnglish, GPC_FILE_ERR_MAGIC});
  cases.push_back({"newer version", edited([](auto* b) {
                     (*b)[4] = GPC_FILE_VERSION + 1;
                     Reseal(b);
                   }),
                   kToneEnglish, GPC_FILE_ERR_VERSION});
  cases.push_back(
      {"changed payload byte", edited([](auto* b) { b->back() ^= 0x20; }), kToneEnglish, GPC_FILE_ERR_CHECKSUM});
  // Byte 9 lies in the checksummed part of the header and the file is not resealed, so only the
  // checksum can catch the change.
  cases.push_back(
      {"changed header byte", edited([](auto* b) { (*b)[9] ^= 0x01; }), kToneEnglish, GPC_FILE_ERR_CHECKSUM});
  // A single byte after the declared payload is already a fault: the file must be exactly the
  // header plus the declared length.
  cases.push_back({"one byte more", edited([](auto* b) { b->push_back(0); }), kToneEnglish, GPC_FILE_ERR_TRUNCATED});
  // Bytes 16 to 19 act as the payload length, low byte first: adding 1 to byte 16 claims one byte
  // more than the file holds.
  cases.push_back({"length beyond the file", edited([](auto* b) {
                     (*b)[16] += 1;
                     Reseal(b);
                   }),
                   kToneEnglish, GPC_FILE_ERR_TRUNCATED});
  // Byte 19 is the high byte of the length, so the claimed length is at least 0xFF000000. It must
  // still come back as truncated.
  cases.push_back({"huge length", edited([](auto* b) {
                     (*b)[19] = 0xFF;
                     Reseal(b);
                   }),
                   kToneEnglish, GPC_FILE_ERR_TRUNCATED});
  cases.push_back({"other engine", bytes_, gpc_file_identity(GPC_FILE_ENGINE_ESPEAK, "ENG"), GPC_FILE_ERR_ENGINE});
  cases.push_back({"other language", bytes_, gpc_file_identity(GPC_FILE_ENGINE_TONE, "GER"), GPC_FILE_ERR_LANGUAGE});
  // "EN" is a prefix of "ENG", yet it must not match: the language is compared whole.
  cases.push_back({"language prefix", bytes_, gpc_file_identity(GPC_FILE_ENGINE_TONE, "EN"), GPC_FILE_ERR_LANGUAGE});
  for (const Case& c : cases) {
    // The second Read exists only to print the status text when the check fails; it rewrites the
    // same bytes, so it gives the same status.
    EXPECT_EQ(Read(c.bytes, c.reader), c.status) << c.what << ": " << gpc_file_status_text(Read(c.bytes, c.reader));
  }
  std::vector<uint8_t> payload;
  EXPECT_EQ(gpc_file_read((dir_.path() / "missing.gpc").string().c_str(), kToneEnglish, &payload), GPC_FILE_ERR_OPEN);
  // The folder "no" does not exist, so the file cannot be created there.
  EXPECT_EQ(gpc_file_write((dir_.path() / "no" / "folder.gpc").string().c_str(), kToneEnglish, payload_),
            GPC_FILE_ERR_WRITE);
}

TEST_F(GpcFileTest, AFileCutAnywhereIsRefused) {
  // Every cut from 0 bytes up to one byte short of the whole file is tried. A cut shorter than the
  // header is short; a cut that keeps the whole header but loses payload bytes is truncated,
  // because the length field still claims the full payload.
  for (size_t length = 0; length < bytes_.size(); ++length) {
    const std::vector<uint8_t> cut(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length));
    const int status = Read(cut);
    EXPECT_EQ(status, length < GPC_FILE_HEADER_BYTES ? GPC_FILE_ERR_SHORT : GPC_FILE_ERR_TRUNCATED) << length;
  }
}

TEST_F(GpcFileTest, APayloadIsNeverReadPastItsEnd) {
  GpcWriter writer;
  writer.U32(1000);  // a text that claims more bytes than follow
  writer.Bytes("abc", 3);
  GpcReader lying(writer.Data());
  // The limit of 5000 allows the claimed 1000, so the failure comes from the missing bytes, not
  // from the limit.
  EXPECT_EQ(lying.Text(5000), "");
  EXPECT_FALSE(lying.Ok());
  // A reader that has failed returns zero and never resumes reading.
  EXPECT_EQ(lying.U32(), 0u) << "a failed reader stays failed";

  GpcReader limited(writer.Data());
  // The same data with a limit of 10 fails on the limit, since 1000 exceeds it.
  EXPECT_EQ(limited.Text(10), "");
  EXPECT_FALSE(limited.Ok()) << "a text longer than its limit";

  const std::vector<uint8_t> three = {1, 2, 3};
  // Three bytes are one short of a U32.
  GpcReader shortInt(three);
  shortInt.U32();
  EXPECT_FALSE(shortInt.Ok());
}

}  // namespace
}  // namespace lorvane::test
