// The text converter module on the ISCII pages: it loads each page's
// charset library where the SDK prepares the page and converts through it,
// with maps back to where each source character starts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lorvane_test_paths.h"
#include "modules/nxconv.h"
#include "nxconv_module.h"

namespace {

constexpr int kCodePageRefused = -2;  // NXCONV_ERR_CODEPAGE
constexpr int kNoRoom = -5;           // NXCONV_ERR_NO_ROOM
constexpr int kSamePage = -1;         // mcstomcs4sync: the text is in the target page already
constexpr int kUtf8 = 65001;

// Every test reaches the module through this.
const lorvane::test::NxconvModule& Lib() { return lorvane::test::Nxconv(); }

// The Bengali test voice's data root, whose "bin" folder holds charset57003.so.
std::string BengaliDataRoot() {
  return (std::filesystem::path(LORVANE_TEST_STAGE_DIR) / "KSN_Lorvane_tone-bn" / "tone-bn" / "g22").string();
}

// Outputs sized as the SDK sizes them (count x 4 + 10).
struct Output {
  explicit Output(std::size_t count) : bytes(count * 4 + 10, '\x5A'), map(count * 4 + 10, -7) {}
  std::string Text(int length) const { return bytes.substr(0, length > 0 ? std::size_t(length) : 0); }
  std::vector<int> Map(int length) const { return std::vector<int>(map.begin(), map.begin() + length); }
  std::string bytes;
  std::vector<int> map;
};

class NxconvIsciiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nx.library, nullptr);
    // The SDK hands over the data root or its "bin" folder; either serves.
    ASSERT_EQ(nx.initcodepage("/work/", BengaliDataRoot().c_str(), 57003, nullptr, 6), 0);
    ASSERT_EQ(nx.initcodepage("/work/", (BengaliDataRoot() + "/bin/").c_str(), 57003, nullptr, 6), 0);
  }
  const lorvane::test::NxconvModule& nx = Lib();
};

TEST_F(NxconvIsciiTest, Utf8ToBengaliMapsEveryByteToItsCharacterStart) {
  // "কী áe" with a Korean syllable: 3 + 3 + 1 + 2 + 1 + 3 bytes.
  const std::string utf8 =
      "\xE0\xA6\x95\xE0\xA7\x80 \xC3\xA1"
      "e\xEA\xB0\x80";
  Output out(utf8.size());
  const int length = nx.utf8tomcs4sync(57003, utf8.data(), int(utf8.size()), out.bytes.data(), out.map.data());
  ASSERT_EQ(length, 7);
  EXPECT_EQ(out.Text(length), "\xB3\xDC aega");
  EXPECT_EQ(out.bytes[7], '\0');
  EXPECT_EQ(out.Map(length), (std::vector<int>{0, 3, 6, 7, 9, 10, 10}));
  EXPECT_EQ(out.map[7], -7) << "nothing past the output's own entries";
}

TEST_F(NxconvIsciiTest, OtherDirectionsAndTheSamePage) {
  const std::string iscii = "\xB3\xD4\xBF\xE9";  // ka, va (read as ba), rra as a nukta pair
  std::vector<uint16_t> units(iscii.size() + 1, 0x5A5A);
  ASSERT_EQ(nx.mcstoucs(57003, iscii.data(), int(iscii.size()), units.data()), 3);
  EXPECT_EQ(units, (std::vector<uint16_t>{0x0995, 0x09AC, 0x09DC, 0, 0x5A5A}));

  Output utf8(iscii.size());
  const int utf8Length = nx.mcstomcs(57003, kUtf8, iscii.data(), int(iscii.size()), utf8.bytes.data());
  EXPECT_EQ(utf8.Text(utf8Length), "\xE0\xA6\x95\xE0\xA6\xAC\xE0\xA7\x9C");

  // A text already in the page is copied as it is: converting it again
  // would turn 0xD4 into 0xCA.
  Output same(iscii.size());
  const int sameLength =
      nx.mcstomcs4sync(57003, kSamePage, iscii.data(), int(iscii.size()), same.bytes.data(), same.map.data());
  EXPECT_EQ(same.Text(sameLength), iscii);
  EXPECT_EQ(same.Map(sameLength), (std::vector<int>{0, 1, 2, 3}));

  // UTF-16 sources map to 2 x the unit index.
  const std::vector<uint16_t> source = {'a', 0x0995, 0xFEFF, 0x09DC};
  Output fromUnits(source.size());
  const int unitLength =
      nx.ucstomcs4sync(57003, source.data(), int(source.size()), fromUnits.bytes.data(), fromUnits.map.data());
  EXPECT_EQ(fromUnits.Text(unitLength), "a\xB3\xBF\xE9");
  EXPECT_EQ(fromUnits.Map(unitLength), (std::vector<int>{0, 2, 6, 6}));

  char name[32];
  EXPECT_GT(nx.getisostr(57003, name), 0);
  EXPECT_EQ(nx.exitcodepage(57003), 0);
}

TEST_F(NxconvIsciiTest, RefusalsLeaveAnEmptyOutput) {
  Output out(4);
  // Only UTF-8 and the page itself meet an ISCII page.
  EXPECT_EQ(nx.mcstomcs(57003, 1252, "\xB3", 1, out.bytes.data()), kCodePageRefused);
  EXPECT_EQ(out.bytes[0], '\0');
  // A syllable transliterated to more bytes than the converter's bound of 4
  // per UTF-16 unit ("kkwaeng"): refused whole, not cut off.
  const std::vector<uint16_t> syllable = {0xAF39};
  out.bytes.assign(out.bytes.size(), '\x5A');
  EXPECT_EQ(nx.ucstomcs(57003, syllable.data(), 1, out.bytes.data()), kNoRoom);
  EXPECT_EQ(out.bytes[0], '\0');
}

// A page whose library is neither where it was prepared nor on the library
// path is refused; once prepared from the folder that has it, it converts.
TEST_F(NxconvIsciiTest, PagesLoadOnlyWhereTheirLibraryIs) {
  const std::string nowhere = (std::filesystem::path(LORVANE_TEST_STAGE_DIR) / "KSN_Lorvane").string();
  nx.initlibrarypath(nowhere.c_str());
  Output out(4);
  EXPECT_EQ(nx.initcodepage("/work/", nowhere.c_str(), 57004, nullptr, 6), kCodePageRefused);
  EXPECT_EQ(nx.utf8tomcs4sync(57004, "\xE0\xAE\x95", 3, out.bytes.data(), out.map.data()), kCodePageRefused);
  // The library path is tried for pages never prepared.
  nx.initlibrarypath(LORVANE_CHARSET_DIR);
  EXPECT_EQ(nx.utf8tomcs4sync(57004, "\xE0\xAE\x95", 3, out.bytes.data(), out.map.data()), 1);
  EXPECT_EQ(out.Text(1), "\xB3");
}

// Threads preparing pages while others convert through them: the library
// table is shared, its libraries stay put.
TEST_F(NxconvIsciiTest, ConcurrentPreparingAndConverting) {
  const std::string root = BengaliDataRoot();
  const std::string utf8 = "\xE0\xA6\x95\xE0\xA6\xBE \xE0\xA6\x97";  // "কা গ"
  // The Kannada page loads from the library path on first use, which the
  // preparing threads keep setting again.
  nx.initlibrarypath(LORVANE_CHARSET_DIR);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&, thread] {
      for (int round = 0; round < 200; ++round) {
        if (thread % 2 == 0) {
          if (nx.initcodepage("/work/", root.c_str(), 57003, nullptr, 6) != 0) ++wrong;
          nx.initlibrarypath(LORVANE_CHARSET_DIR);
          continue;
        }
        Output out(utf8.size());
        const int page = round % 2 == 0 ? 57003 : 57008;
        const int length = nx.utf8tomcs4sync(page, utf8.data(), int(utf8.size()), out.bytes.data(), out.map.data());
        // Bengali letters read as spaces on the Kannada page.
        const std::string expected = page == 57003 ? "\xB3\xDA \xB5" : "    ";
        if (length != 4 || out.Text(length) != expected) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
