// The espeak engine's other services: phonemes and pronunciations from
// espeak-ng's phonemizer, whole texts to WAV files, and the clear refusals
// of what espeak-ng cannot take (user dictionaries and their parser).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "espeak_test_support.h"

namespace lorvane::test {
namespace {

// Each test loads the English root in SetUp and unloads it in TearDown.
class EspeakServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng_.IsOpen()) << eng_.OpenError();
    ASSERT_EQ(TONE_ENTRY(eng_, LOADTTS)(0, 0, kEnglish.root, ""), ESPEAK_LOAD_OK);
  }
  void TearDown() override { TONE_ENTRY(eng_, UNLOADTTS)(0); }

  // The two-call protocol of TextToPhoneme; the text, or "" on failure.
  std::string Phonemes(const char* text, int format) {
    // A failed call and an empty result both come back as "".
    const auto query = TONE_ENTRY(eng_, TextToPhoneme);
    int length = -1;
    if (query(text, nullptr, &length, -1, -1, -1, -1, -1, 0, format) != 1) return "";
    std::string out(static_cast<size_t>(length) + 1, '\0');
    if (query(text, out.data(), &length, 1, -1, -1, -1, -1, 0, format) != 1) return "";
    // The buffer has one byte for a terminator; trimming to the length drops it.
    out.resize(static_cast<size_t>(length));
    return out;
  }

  const ToneModule& eng_ = OpenEspeak(kEnglish);
};

TEST_F(EspeakServices, PhonemesInEveryFormat) {
  EXPECT_EQ(Phonemes("hello", 0), "h@l'oU");
  const std::string ipa_hex = Phonemes("hello", 1);
  // Format 1 writes each IPA character as an 8-character hex reference, so the first 16 characters
  // cover two phonemes.
  EXPECT_EQ(ipa_hex.substr(0, 16), "&#x0068;&#x0259;") << "h, schwa";
  const std::string ipa_decimal = Phonemes("hello", 2);
  // Format 2 writes decimal code points: 104 is h, and 601 is 0x259, the schwa.
  EXPECT_EQ(ipa_decimal.substr(0, 8), "104;601;");
  // Mark tags are not read as text, so the result equals the phonemes of "hello world".
  EXPECT_EQ(Phonemes("hello <nxml_mark name=\"x\"/> world", 0), "h@l'oU w'3:ld") << "tags are not read";
}

TEST_F(EspeakServices, PronunciationIsIpaAndShortBuffersAreRefused) {
  const auto pron = TONE_ENTRY(eng_, TextToPron);
  int length = -1;
  ASSERT_EQ(pron("hello", nullptr, &length, -1, 0, 0, 0), 1);
  std::string out(static_cast<size_t>(length) + 2, '\0');
  // A room one byte short of the reported length is refused. A room of exactly that length
  // succeeds.
  int room = length - 1;
  EXPECT_EQ(pron("hello", out.data(), &room, 1, 0, 0, 0), ESPEAK_ERR_BUFFER);
  room = length;
  ASSERT_EQ(pron("hello", out.data(), &room, 1, 0, 0, 0), 1);
  // The same pronunciation as "h@l'oU", written as IPA in UTF-8.
  EXPECT_EQ(out.c_str(), std::string("h\xc9\x99l\xcb\x88o\xca\x8a"));
  // An option of 0 is refused as an argument error.
  EXPECT_EQ(pron("hello", nullptr, &length, 0, 0, 0, 0), ESPEAK_ERR_ARGUMENT);
  TONE_ENTRY(eng_, UNLOADTTS)(0);
  // After the unload, the same query reports that nothing is loaded.
  EXPECT_EQ(pron("hello", nullptr, &length, -1, 0, 0, 0), ESPEAK_ERR_NOT_LOADED);
}

TEST_F(EspeakServices, TextToFileWritesTheSpeechAsWave) {
  TempDir folder;
  const std::string path = (folder.path() / "hello.wav").string();
  ASSERT_EQ(TONE_ENTRY(eng_, TextToFile)("Hello world.", path.c_str(), 0, -1, -1, -1, -1, 0, 0), 0);
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A canonical WAV header is 44 bytes, so there must be audio beyond it.
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  uint32_t data_bytes = 0;
  // In that header, bytes 40 to 43 hold the size of the data chunk. Matching it to the file size
  // minus 44 shows that one data chunk follows the header. memcpy assumes a little-endian host.
  std::memcpy(&data_bytes, bytes.data() + 40, 4);
  EXPECT_EQ(data_bytes, bytes.size() - 44);
  // The file holds what the frames deliver, within espeak-ng's variation
  // between runs.
  const double frames = static_cast<double>(SpeakWith(eng_, "Hello world.").samples.size());
  // data_bytes / 2 is the number of 16-bit samples in the file.
  EXPECT_NEAR(data_bytes / 2.0, frames, 0.02 * frames);
  // A path whose folder does not exist gives ESPEAK_ERR_FILE.
  EXPECT_EQ(TONE_ENTRY(eng_, TextToFile)("Hi.", (folder.path() / "no" / "such.wav").c_str(), 0, -1, -1, -1, -1, 0,
                                         0),
            ESPEAK_ERR_FILE);
}

TEST_F(EspeakServices, OtherEnginesDictionaryFormatsAreRefusedClearly) {
  TempDir folder;
  const std::string path = folder.Write("user.csv", "word,wurd\n").string();
  // A CSV dictionary in slot 0 is refused as a file error. Slot 1024 is refused as a slot error.
  EXPECT_EQ(TONE_ENTRY(eng_, LOAD_UserDict)(0, path.c_str()), ESPEAK_DICT_ERR_FILE);
  EXPECT_EQ(TONE_ENTRY(eng_, LOAD_UserDict)(1024, path.c_str()), ESPEAK_DICT_ERR_SLOT);
  // A dictionary given from memory is refused in the same way as a file.
  EXPECT_EQ(TONE_ENTRY(eng_, LOAD_UserDict_EXT)(3, nullptr, "word,wurd\n", 10), ESPEAK_DICT_ERR_FILE);
  // Unloading slot 0 is a slot error, since nothing was ever loaded there.
  EXPECT_EQ(TONE_ENTRY(eng_, UNLOAD_UserDict)(0), ESPEAK_DICT_ERR_SLOT);
  EXPECT_EQ(TONE_ENTRY(eng_, GetUserDictLimit)(0), ESPEAK_USER_SLOTS);
  // No CSV parser is provided, so initialising one returns null.
  EXPECT_EQ(TONE_ENTRY(eng_, CsvParser_Init)(), nullptr);
  EXPECT_EQ(TONE_ENTRY(eng_, SetEmphasisFactor)(1, 0), ESPEAK_ERR_UNSUPPORTED);
}

}  // namespace
}  // namespace lorvane::test
