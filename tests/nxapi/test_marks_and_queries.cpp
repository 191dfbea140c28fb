// The mark scanner and the mark, word, phoneme, SAMPA and viseme queries,
// on a handle and a word history set up by hand.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/nxapi_frame_buffer.h"
#include "handle/voice_info.h"
#include "modules/nxssml.h"
#include "nxapi/nxapi.h"
#include "timing/nxapi_marks.h"
#include "timing/nxapi_sync_table.h"
#include "timing/nxsync_history.h"

namespace {

// A zeroed handle with just what the mark queries read. The text stays
// owned by the fixture; the handle only points at it.
class MarkVoice {
 public:
  // calloc zeroes the whole handle, so every table pointer starts null and every count, cursor and
  // ratio starts at zero; the queries tell "no table" from "empty table" by that null.
  MarkVoice() : voice_(static_cast<VOICE_INFO*>(std::calloc(1, sizeof(VOICE_INFO)))) {}
  // The tables are freed before the handle because their only pointers live inside it; pSyncInfo
  // is attached by the handle test further down.
  ~MarkVoice() {
    nxapi_mark_table_free(voice_->pMarkTable);
    nxapi_buffer_info_free(voice_->pBufferInfo);
    nxapi_sync_table_free(voice_->pSyncInfo);
    std::free(voice_);
  }
  MarkVoice(const MarkVoice&) = delete;
  MarkVoice& operator=(const MarkVoice&) = delete;

  // The text is copied into text_ and pText points into that copy, so the handle never outlives
  // its text; a later Scan may move the buffer, which is why pText and nTextLen are set again on
  // every call. The result is whatever NXAPI_InitMarkTable returns, which the tests compare with
  // the number of marks found.
  int Scan(const std::string& text, int type = 0) {
    text_ = text;
    voice_->pText = text_.data();
    voice_->nTextLen = static_cast<int>(text_.size());
    voice_->nTextType = type;
    return NXAPI_InitMarkTable(voice_);
  }
  // Gives every mark a stream position, as the sync step would.
  void Place(const std::vector<int>& stream_offsets) {
    for (std::size_t i = 0; i < stream_offsets.size(); ++i) {
      voice_->pMarkTable->pEntries[i].nStreamOffset = stream_offsets[i];
      voice_->pMarkTable->pEntries[i].nBufferOffset = stream_offsets[i];
    }
    voice_->nMarksPlaced = static_cast<int>(stream_offsets.size());
  }
  // The buffer info is made with a user size of 0 on first use; start and end are byte offsets
  // into the audio.
  void SetPullBlock(int start_byte, int end_byte) {
    if (voice_->pBufferInfo == nullptr) voice_->pBufferInfo = nxapi_buffer_info_new(0);
    voice_->pBufferInfo->nPullBlockStart = start_byte;
    voice_->pBufferInfo->nPullBlockEnd = end_byte;
  }
  VOICE_INFO* get() { return voice_; }
  // No bounds check: Scan must have built a table holding at least i + 1 entries.
  const MARK_ENTRY& mark(int i) const { return voice_->pMarkTable->pEntries[i]; }
  const std::string& text() const { return text_; }

 private:
  VOICE_INFO* voice_;
  std::string text_;
};

// The needle must occur in the text; every caller passes a substring it wrote itself.
int PositionOf(const std::string& text, const std::string& needle) {
  return static_cast<int>(text.find(needle));
}

// Every byte, padding included, is 0x5A, so Untouched can tell whether a query wrote even one byte
// of its output.
MARK_INFO Sentinel() {
  MARK_INFO info;
  std::memset(&info, 0x5A, sizeof info);
  return info;
}

bool Untouched(const MARK_INFO& info) {
  const MARK_INFO sentinel = Sentinel();
  return std::memcmp(&info, &sentinel, sizeof info) == 0;
}

// ---- The scanner ----

TEST(MarkScan, PlainTextFindsNxmlMarksInOrderAtTheirBracketWithNamesAsWritten) {
  MarkVoice voice;
  const std::string text =
      "Hello <nxml_mark name=\"One\"/> big <NXML_MARK NAME=\"TwoX\"/> world <mark name=\"ssml\"/>.";
  // In plain text (type 0) the SSML <mark> is not a mark, so only two of the three tags count; the
  // tag and attribute names match in any case, while the name value keeps the case it was written
  // in.
  ASSERT_EQ(voice.Scan(text), 2);
  EXPECT_EQ(voice.get()->pMarkTable->nCount, 2);
  EXPECT_EQ(voice.mark(0).nIndex, 0);
  EXPECT_EQ(voice.mark(0).nTextPos, PositionOf(text, "<nxml_mark"));
  EXPECT_STREQ(voice.mark(0).szName, "One");
  EXPECT_EQ(voice.mark(1).nIndex, 1);
  EXPECT_EQ(voice.mark(1).nTextPos, PositionOf(text, "<NXML_MARK"));
  EXPECT_STREQ(voice.mark(1).szName, "TwoX");
  // Scanning gives no place in the audio; offsets stay 0 until the sync step or Place sets them.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(voice.mark(i).nStreamOffset, 0);
    EXPECT_EQ(voice.mark(i).nBufferOffset, 0);
  }
  // Both ends at -1 mean no mark has been placed yet.
  EXPECT_EQ(voice.get()->pMarkTable->nFirstIndex, -1);
  EXPECT_EQ(voice.get()->pMarkTable->nLastIndex, -1);
}

TEST(MarkScan, SsmlTextNumbersBothFormsInTextOrder) {
  MarkVoice voice;
  const std::string text =
      "<speak>a <nxml_mark name=\"n1\"/> b <Mark Name=\"m1\"/> c <mark name=\"m2\"/> d "
      "<nxml_mark name=\"n2\"/></speak>";
  // With the SSML flag both tag forms count, in any case, and they are numbered by where they
  // stand in the text, not grouped by form.
  ASSERT_EQ(voice.Scan(text, NXAPI_TEXT_SSML | NXAPI_TEXT_UTF8), 4);
  const char* names[] = {"n1", "m1", "m2", "n2"};
  const int positions[] = {PositionOf(text, "<nxml_mark name=\"n1"), PositionOf(text, "<Mark"),
                           PositionOf(text, "<mark name=\"m2"), PositionOf(text, "<nxml_mark name=\"n2")};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(voice.mark(i).nIndex, i);
    EXPECT_EQ(voice.mark(i).nTextPos, positions[i]) << names[i];
    EXPECT_STREQ(voice.mark(i).szName, names[i]);
  }
}

// Tags that are not marks, each followed (where the text allows) by one
// that is, so the scan must also resume at the right place.
TEST(MarkScan, MalformedTagsAreSkipped) {
  struct Case {
    const char* text;
    const char* expected_name;  // null: no mark at all
    const char* expected_at;
  };
  const Case cases[] = {
      {"a <nxml_mark name=\"open\"> b", nullptr, nullptr},
      {"<nxml_mark name=\"ok\"/> and <nxml_mark name=\"unclosed\"> tail", "ok", "<nxml_mark name=\"ok"},
      {"<nxml_mark name/> <nxml_mark name=\"ok\"/>", "ok", "<nxml_mark name=\"ok"},
      {"<nxml_mark name=\"\"/> <nxml_mark name=\"ok\"/>", "ok", "<nxml_mark name=\"ok"},
      {"<nxml_mark name='mixed\"/> <nxml_mark name=\"ok\"/>", "ok", "<nxml_mark name=\"ok"},
      {"<nxml_mark name=\"no-quote/> <nxml_mark name=\"ok\"/>", "ok", "<nxml_mark name=\"ok"},
      {"<nxml_mark named=\"x\"/> <nxml_mark name=\"ok\"/>", "ok", "<nxml_mark name=\"ok"},
      {"<mark name=\"ssml-only\"/> <nxml_mark name=\"ok\"/>", "ok", "<nxml_mark name=\"ok"},
  };
  // Each text gets a fresh handle, so one case's table can't carry over into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MarkVoice voice;
    const int expected = c.expected_name != nullptr ? 1 : 0;
    // A bad tag must be dropped and the scan resumed no later than the next '<', or the "ok" tag
    // after it would be lost; the no-quote case shows that the quote inside the next tag must not
    // close the bad one's value.
    ASSERT_EQ(voice.Scan(c.text), expected);
    // The table exists even when no mark is found, which is what lets the queries answer 0 instead
    // of NoData.
    ASSERT_NE(voice.get()->pMarkTable, nullptr);
    if (expected == 0) continue;
    EXPECT_STREQ(voice.mark(0).szName, c.expected_name);
    EXPECT_EQ(voice.mark(0).nTextPos, PositionOf(c.text, c.expected_at));
  }
}

// SSML lets attribute values stand in single quotes, and hosts write them so.
TEST(MarkScan, SingleQuotedNamesAreMarksToo) {
  MarkVoice voice;
  const std::string text = "<speak>Hello <mark name='1'/> big <nxml_mark name='two'/> world</speak>";
  // Both quote styles are accepted in SSML text, for both tag forms.
  ASSERT_EQ(voice.Scan(text, NXAPI_TEXT_SSML | NXAPI_TEXT_UTF8), 2);
  EXPECT_STREQ(voice.mark(0).szName, "1");
  EXPECT_EQ(voice.mark(0).nTextPos, PositionOf(text, "<mark"));
  EXPECT_STREQ(voice.mark(1).szName, "two");
  EXPECT_EQ(voice.mark(1).nTextPos, PositionOf(text, "<nxml_mark"));
}

TEST(MarkScan, NamesAreCutTo511Bytes) {
  // Whether the name is 511, 512 or 600 bytes long, 511 bytes are kept and the scan still reaches
  // the second tag, so a long name is cut but never rejected.
  for (const int length : {511, 512, 600}) {
    SCOPED_TRACE(length);
    MarkVoice voice;
    const std::string name(static_cast<std::size_t>(length), 'x');
    const std::string text = "<nxml_mark name=\"" + name + "\"/> <nxml_mark name=\"after\"/>";
    ASSERT_EQ(voice.Scan(text), 2);
    EXPECT_EQ(std::string(voice.mark(0).szName), std::string(511, 'x'));
    EXPECT_STREQ(voice.mark(1).szName, "after");
  }
}

TEST(MarkScan, RescanReplacesTheTableAndResetsTheCursors) {
  MarkVoice voice;
  ASSERT_EQ(voice.Scan("<nxml_mark name=\"a\"/><nxml_mark name=\"b\"/>"), 2);
  // The cursors are set by hand to nonzero values so that the rescan below has something to reset.
  voice.get()->nMarkCursor = 2;
  voice.get()->nMarksPlaced = 2;
  ASSERT_EQ(voice.Scan("no marks at all"), 0);
  ASSERT_NE(voice.get()->pMarkTable, nullptr);
  EXPECT_EQ(voice.get()->pMarkTable->nCount, 0);
  EXPECT_EQ(voice.get()->nMarkCursor, 0);
  EXPECT_EQ(voice.get()->nMarksPlaced, 0);
  // An empty table is data: the queries answer, they do not report "No data".
  EXPECT_EQ(NXAPI_GetMarkCountAll(voice.get()), 0);
}

TEST(MarkScan, TextLengthBoundsTheScan) {
  MarkVoice voice;
  voice.Scan("<nxml_mark name=\"inside\"/><nxml_mark name=\"outside\"/>");
  // nTextLen, not the end of the string, bounds the scan: the string still holds both tags, but
  // the length now stops just before the second '<'. pText still points at the text from the first
  // Scan.
  voice.get()->nTextLen = PositionOf(voice.text(), "<nxml_mark name=\"outside");
  ASSERT_EQ(NXAPI_InitMarkTable(voice.get()), 1);
  EXPECT_STREQ(voice.mark(0).szName, "inside");
}

// ---- Mark queries ----

TEST(MarkQueries, NullHandleIsInvalidAndMissingTableIsNoData) {
  MARK_INFO info = Sentinel();
  int first = 0;
  int last = 0;
  // A null handle has nowhere to record an error, so these calls only return the code.
  EXPECT_EQ(NXAPI_InitMarkTable(nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetMarkCount(nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetMarkCountAll(nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetMarkIndex(nullptr, &first, &last), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetMarkInfo(nullptr, 0, &info), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetMarkInfoAll(nullptr, 0, &info), NXAPI_INVALID_PARAM_ERROR);

  MarkVoice voice;
  // A zeroed handle has no table, so every query returns NoData and also records it in the
  // handle's errorInfo.
  EXPECT_EQ(NXAPI_GetMarkCount(voice.get()), NXAPI_NODATA_ERROR);
  EXPECT_EQ(NXAPI_GetMarkCountAll(voice.get()), NXAPI_NODATA_ERROR);
  EXPECT_EQ(NXAPI_GetMarkIndex(voice.get(), &first, &last), NXAPI_NODATA_ERROR);
  EXPECT_EQ(NXAPI_GetMarkInfo(voice.get(), 0, &info), NXAPI_NODATA_ERROR);
  EXPECT_EQ(NXAPI_GetMarkInfoAll(voice.get(), 0, &info), NXAPI_NODATA_ERROR);
  EXPECT_EQ(voice.get()->errorInfo.nErrorCode, NXAPI_NODATA_ERROR);
  EXPECT_TRUE(Untouched(info));
}

TEST(MarkQueries, BadIndexOrOutputIsInvalidParam) {
  MarkVoice voice;
  ASSERT_EQ(voice.Scan("<nxml_mark name=\"a\"/> <nxml_mark name=\"b\"/>"), 2);
  MARK_INFO info = Sentinel();
  // The valid indices are 0 and 1; both -1 and 2, the count itself, are rejected.
  for (const int index : {-1, 2}) {
    EXPECT_EQ(NXAPI_GetMarkInfo(voice.get(), index, &info), NXAPI_INVALID_PARAM_ERROR) << index;
    EXPECT_EQ(NXAPI_GetMarkInfoAll(voice.get(), index, &info), NXAPI_INVALID_PARAM_ERROR) << index;
  }
  EXPECT_EQ(NXAPI_GetMarkInfo(voice.get(), 0, nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetMarkInfoAll(voice.get(), 0, nullptr), NXAPI_INVALID_PARAM_ERROR);
  int first = 0;
  EXPECT_EQ(NXAPI_GetMarkIndex(voice.get(), &first, nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetMarkIndex(voice.get(), nullptr, &first), NXAPI_INVALID_PARAM_ERROR);
  // A rejected call records its code on the handle; the output is never written.
  EXPECT_EQ(voice.get()->errorInfo.nErrorCode, NXAPI_INVALID_PARAM_ERROR);
  EXPECT_TRUE(Untouched(info));
}

TEST(MarkQueries, GetMarkInfoConsumesAndAnUnmatchedIndexLeavesTheOutputAlone) {
  MarkVoice voice;
  const std::string text = "x <nxml_mark name=\"a\"/> y <nxml_mark name=\"b\"/> z <nxml_mark name=\"c\"/>";
  ASSERT_EQ(voice.Scan(text), 3);
  voice.Place({100, 200, 300});
  ASSERT_EQ(NXAPI_GetMarkCountAll(voice.get()), 3);

  MARK_INFO info = Sentinel();
  // GetMarkInfo returns the entry and then consumes it: its nIndex becomes -1 and the cursor moves
  // to the index after it, 1 giving 2.
  ASSERT_EQ(NXAPI_GetMarkInfo(voice.get(), 1, &info), 0);
  EXPECT_EQ(info.nIndex, 1);
  EXPECT_EQ(info.nTextPos, PositionOf(text, "<nxml_mark name=\"b"));
  EXPECT_EQ(info.nStreamOffset, 200);
  EXPECT_STREQ(info.szName, "b");
  EXPECT_EQ(voice.mark(1).nIndex, -1);
  EXPECT_EQ(voice.get()->nMarkCursor, 2);

  MARK_INFO again = Sentinel();
  // Asking for a consumed index still returns 0, but neither query writes any byte of the output.
  EXPECT_EQ(NXAPI_GetMarkInfo(voice.get(), 1, &again), 0);
  EXPECT_TRUE(Untouched(again));
  EXPECT_EQ(NXAPI_GetMarkInfoAll(voice.get(), 1, &again), 0);
  EXPECT_TRUE(Untouched(again));

  // The marks not taken are still there, and GetMarkCountAll renumbers all.
  ASSERT_EQ(NXAPI_GetMarkInfo(voice.get(), 2, &info), 0);
  EXPECT_STREQ(info.szName, "c");
  // After two marks have been consumed the count is still 3, and index 1 can be read again, so
  // counting all marks undoes the consuming.
  ASSERT_EQ(NXAPI_GetMarkCountAll(voice.get()), 3);
  ASSERT_EQ(NXAPI_GetMarkInfoAll(voice.get(), 1, &info), 0);
  EXPECT_STREQ(info.szName, "b");
}

TEST(MarkQueries, PositionsComeBackAtTheOutputRate) {
  MarkVoice voice;
  ASSERT_EQ(voice.Scan("<nxml_mark name=\"a\"/>"), 1);
  voice.get()->pMarkTable->pEntries[0].nStreamOffset = 1001;
  voice.get()->pMarkTable->pEntries[0].nBufferOffset = 3;
  voice.get()->dOutputRatio = 0.5;

  MARK_INFO info = Sentinel();
  ASSERT_EQ(NXAPI_GetMarkInfoAll(voice.get(), 0, &info), 0);
  // Offsets scale by dOutputRatio with rounding: 1001 x 0.5 = 500.5, plus 0.5, truncated, gives
  // 501.
  EXPECT_EQ(info.nStreamOffset, 501);
  EXPECT_EQ(info.nBufferOffset, 501);  // no block size: the stream is one block
  ASSERT_EQ(NXAPI_GetMarkInfo(voice.get(), 0, &info), 0);
  EXPECT_EQ(info.nStreamOffset, 501);
  EXPECT_EQ(info.nBufferOffset, 2);  // 3 x 0.5 + 0.5, truncated
}

TEST(MarkQueries, GetMarkInfoAllPlacesTheMarkInTheCallersBlocks) {
  struct Case {
    int user_size;  // bytes
    short format;
    double ratio;
    int expected;
  };
  // Stream offset 1000 samples in every case.
  const Case cases[] = {
      {640, 0, 1.0, 1000 % 320},  // 16-bit: 320 samples a block
      {640, 1, 1.0, 1000 % 640},  // 8-bit: 640 samples a block
      {160, 4, 1.0, 1000 % 320},  // 4-bit: 320 samples a block
      {640, 0, 0.5, 500 % 320},   // the block is in output samples
      {0, 0, 1.0, 1000},
  };
  // The block size is user_size bytes turned into output samples by the format: 640 bytes of
  // 16-bit audio is 320 samples, so 1000 lands 40 into its block; with ratio 0.5 the offset is
  // first scaled to 500, and 500 % 320 = 180; a size of 0 leaves the scaled stream offset whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_size * 100 + c.format);
    MarkVoice voice;
    ASSERT_EQ(voice.Scan("<nxml_mark name=\"a\"/>"), 1);
    voice.Place({1000});
    // The handle's destructor frees this buffer info.
    voice.get()->pBufferInfo = nxapi_buffer_info_new(c.user_size);
    voice.get()->nBufferFormat = c.format;
    voice.get()->dOutputRatio = c.ratio;
    MARK_INFO info = Sentinel();
    ASSERT_EQ(NXAPI_GetMarkInfoAll(voice.get(), 0, &info), 0);
    EXPECT_EQ(info.nBufferOffset, c.expected);
    EXPECT_EQ(voice.mark(0).nIndex, 0);  // not consumed
  }
}

TEST(MarkQueries, GetMarkIndexReportsThePlacedRange) {
  MarkVoice voice;
  ASSERT_EQ(voice.Scan("<nxml_mark name=\"a\"/><nxml_mark name=\"b\"/>"), 2);
  int first = 7;
  int last = 7;
  // Before any mark is placed the query copies out -1 for both ends, overwriting the 7s.
  ASSERT_EQ(NXAPI_GetMarkIndex(voice.get(), &first, &last), 0);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  voice.get()->pMarkTable->nFirstIndex = 0;
  voice.get()->pMarkTable->nLastIndex = 1;
  // The query reports nFirstIndex and nLastIndex exactly as the table holds them.
  ASSERT_EQ(NXAPI_GetMarkIndex(voice.get(), &first, &last), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
}

// Pull blocks of 16-bit audio: bytes [start, end) are samples [start/2, end/2).
TEST(MarkQueries, GetMarkCountCountsTheMarksOfEachPullBlockOnce) {
  MarkVoice voice;
  ASSERT_EQ(voice.Scan("<nxml_mark name=\"a\"/> <nxml_mark name=\"b\"/> <nxml_mark name=\"c\"/> "
                       "<nxml_mark name=\"later\"/>"),
            4);
  voice.Place({100, 300, 900});  // "later" has no place in the audio yet

  voice.SetPullBlock(0, 800);
  // Bytes [0, 800) are samples [0, 400), so marks at 100 and 300 count and the mark at 900 does
  // not.
  ASSERT_EQ(NXAPI_GetMarkCount(voice.get()), 2);
  MARK_INFO info = Sentinel();
  // GetMarkInfo indices count from the first mark of the current block: 0 and 1 are a and b here.
  ASSERT_EQ(NXAPI_GetMarkInfo(voice.get(), 0, &info), 0);
  EXPECT_STREQ(info.szName, "a");
  ASSERT_EQ(NXAPI_GetMarkInfo(voice.get(), 1, &info), 0);
  EXPECT_STREQ(info.szName, "b");

  voice.SetPullBlock(800, 2000);
  // Bytes [800, 2000) are samples [400, 1000): only c at 900 falls inside, and index 0 now means
  // the table's third entry.
  ASSERT_EQ(NXAPI_GetMarkCount(voice.get()), 1);
  ASSERT_EQ(NXAPI_GetMarkInfo(voice.get(), 0, &info), 0);
  EXPECT_STREQ(info.szName, "c");
  EXPECT_EQ(voice.mark(0).nIndex, -1);
  EXPECT_EQ(voice.mark(1).nIndex, -1);

  voice.SetPullBlock(2000, 4000);
  // Samples [1000, 2000) hold no placed mark, and the unplaced "later" is not counted.
  EXPECT_EQ(NXAPI_GetMarkCount(voice.get()), 0);

  // An empty block at the very start takes every mark not yet taken.
  voice.SetPullBlock(0, 0);
  // a, b and c were consumed above, so "later" is the only mark left to take.
  ASSERT_EQ(NXAPI_GetMarkCount(voice.get()), 1);
  ASSERT_EQ(NXAPI_GetMarkInfo(voice.get(), 0, &info), 0);
  EXPECT_STREQ(info.szName, "later");
}

TEST(MarkQueries, AnEmptyBlockElsewhereTakesOnlyAMarkAtABlockStart) {
  MarkVoice voice;
  ASSERT_EQ(voice.Scan("<nxml_mark name=\"a\"/> <nxml_mark name=\"b\"/>"), 2);
  // Both marks sit at stream sample 320, where the empty block at byte 640 stands; only their
  // buffer offsets differ, 0 marking a block start.
  voice.Place({320, 320});
  voice.get()->pMarkTable->pEntries[0].nBufferOffset = 0;
  voice.get()->pMarkTable->pEntries[1].nBufferOffset = 5;
  voice.SetPullBlock(640, 640);
  // Only the mark with buffer offset 0 counts. Counting alone does not consume it, so its nIndex
  // stays 0, while the cursor moves past it to 1.
  ASSERT_EQ(NXAPI_GetMarkCount(voice.get()), 1);
  EXPECT_EQ(voice.mark(0).nIndex, 0);
  EXPECT_EQ(voice.get()->nMarkCursor, 1);
}

// ---- Word history queries ----

// A ring of `capacity` words and the history the sync step keeps from it;
// words are added one at a time with the history refreshed after each.
class History {
 public:
  History(int capacity, double ratio)
      : ring_(nxapi_sync_table_new(capacity)), history_(nxsync_history_new(ratio)) {}
  ~History() {
    nxsync_history_free(history_);
    nxapi_sync_table_free(ring_);
  }
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Word w: w+1 phonemes, samples and positions derived from w.
  void AddWord(int samples) {
    // w is the number of words added so far; the ring slot w % capacity wraps, so later words
    // overwrite earlier ones, and only the history keeps those.
    const int w = ring_->nWordNum;
    SYNC_ENTRY& entry = ring_->pEntries[w % ring_->nCapacity];
    entry.nPhonemeNum = static_cast<int16_t>(w + 1);
    for (int p = 0; p <= w; ++p) {
      // Every phoneme gets samples / (w + 1) samples, integer division, with phoneme, SAMPA and
      // viseme codes 100 + p, 200 + p and 300 + p: word 2 of 600 samples has three phonemes of 200
      // each.
      entry.pPhonemes[p] = {samples / (w + 1), static_cast<int16_t>(100 + p), static_cast<int16_t>(200 + p),
                            static_cast<int16_t>(300 + p)};
    }
    entry.nSamples = samples;
    entry.nWordStart = 10 * w;
    entry.nWordEnd = 10 * w + 5;
    entry.nSentenceStart = 0;
    entry.nSentenceEnd = 100 + w;
    // nEndSample is a running total over all words: 1000, 2001, 3003 and so on for the first test.
    end_sample_ += samples;
    entry.nEndSample = end_sample_;
    // The ring claims only the newest word, so the history must have copied every earlier word
    // before its slot was reused.
    ring_->nFirstWord = ring_->nLastWord = w;
    ++ring_->nWordNum;
    // EXPECT rather than ASSERT: a failed refresh is reported and the test goes on.
    EXPECT_TRUE(nxsync_history_refresh(history_, ring_));
  }
  SYNC_HISTORY* get() { return history_; }

 private:
  SYNC_TABLE* ring_;
  SYNC_HISTORY* history_;
  int end_sample_ = 0;
};

TEST(WordQueries, WordsAreReadAcrossPages) {
  History history(3, 1.0);
  // With a ring of 3, words 0 to 3 are overwritten by the end, yet all seven come back below.
  for (int w = 0; w < 7; ++w) history.AddWord(1000 + w);
  ASSERT_EQ(NXAPI_GetWordCount(history.get()), 7);
  ASSERT_GE(history.get()->nPageCount, 3);

  int end = 0;
  for (int w = 0; w < 7; ++w) {
    SCOPED_TRACE(w);
    WORD_INFO info{};
    ASSERT_EQ(NXAPI_GetWordInfo(history.get(), w, &info), 0);
    end += 1000 + w;
    EXPECT_EQ(info.nIndex, w);
    EXPECT_EQ(info.nSamples, 1000 + w);
    EXPECT_EQ(info.nWordStart, 10 * w);
    EXPECT_EQ(info.nWordEnd, 10 * w + 5);
    EXPECT_EQ(info.nSentenceEnd, 100 + w);
    EXPECT_EQ(info.nEndSample, end);
  }
  int first = 0;
  int last = 0;
  // The range follows the one the last AddWord set on the ring (6 to 6), not the 0 to 6 held in
  // the history.
  ASSERT_EQ(NXAPI_GetWordIndex(history.get(), &first, &last), 0);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(last, 6);
}

TEST(WordQueries, BadArgumentsAreInvalidParam) {
  History history(4, 1.0);
  history.AddWord(100);
  history.AddWord(100);
  WORD_INFO info{};
  int first = 0;
  // Unlike the other queries, a null history gives a count of 0, not an error code.
  EXPECT_EQ(NXAPI_GetWordCount(nullptr), 0);
  EXPECT_EQ(NXAPI_GetWordInfo(history.get(), 2, &info), NXAPI_INVALID_PARAM_ERROR);  // the word count
  EXPECT_EQ(NXAPI_GetWordInfo(history.get(), -1, &info), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetWordInfo(history.get(), 0, nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetWordInfo(nullptr, 0, &info), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetWordIndex(nullptr, &first, &first), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetWordIndex(history.get(), &first, nullptr), NXAPI_INVALID_PARAM_ERROR);
}

TEST(WordQueries, EmptyHistoryHasNoWords) {
  SYNC_HISTORY* history = nxsync_history_new(1.0);
  int first = 0;
  int last = 0;
  WORD_INFO info{};
  EXPECT_EQ(NXAPI_GetWordCount(history), 0);
  EXPECT_EQ(NXAPI_GetWordInfo(history, 0, &info), NXAPI_INVALID_PARAM_ERROR);
  // With no words the index query still succeeds and reports -1 for both ends.
  EXPECT_EQ(NXAPI_GetWordIndex(history, &first, &last), 0);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  nxsync_history_free(history);
}

TEST(WordQueries, SamplesAreScaledByTheOutputRatio) {
  struct Case {
    double ratio;
    int expected;
  };
  // One word of 1001 samples with one phoneme as long.
  const Case cases[] = {{1.0, 1001}, {0.5, 501}, {0.0, 1001}, {-1.0, 1001}, {2.0, 2002}, {0.3, 300}};
  // Scaling rounds to nearest: 1001 x 0.5 = 500.5 gives 501, and 1001 x 0.3 = 300.3 gives 300; a
  // ratio of 0 or below leaves the count as it is. The ratio is given when the history is made, so
  // each case builds its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    History history(2, c.ratio);
    // Word 0 has one phoneme holding all 1001 samples, so the word and phoneme counts scale alike.
    history.AddWord(1001);
    WORD_INFO word{};
    ASSERT_EQ(NXAPI_GetWordInfo(history.get(), 0, &word), 0);
    EXPECT_EQ(word.nSamples, c.expected);
    EXPECT_EQ(word.nEndSample, c.expected);
    PHONE_INFO phone{};
    ASSERT_EQ(NXAPI_GetPhoneInfo(history.get(), 0, 0, &phone), 0);
    EXPECT_EQ(phone.nSamples, c.expected);
    ASSERT_EQ(NXAPI_GetSampaInfo(history.get(), 0, 0, &phone), 0);
    EXPECT_EQ(phone.nSamples, c.expected);
  }
}

// ---- Phoneme, SAMPA and viseme queries ----

TEST(PhonemeQueries, CountsAndCodesOfAWordOnAnOlderPage) {
  History history(2, 1.0);
  // A ring of 2 holding five words means word 2 is no longer in the ring and must be read from the
  // history.
  for (int w = 0; w < 5; ++w) history.AddWord(600);
  const int word = 2;  // three phonemes, page 1 of 3
  EXPECT_EQ(NXAPI_GetPhoneCount(history.get(), word), 3);
  EXPECT_EQ(NXAPI_GetSampaCount(history.get(), word), 3);
  EXPECT_EQ(NXAPI_GetVisemeCount(history.get(), word), 3);

  PHONE_INFO full{};
  // Phoneme 1 of word 2: 600 / 3 = 200 samples, with codes 101, 201 and 301.
  ASSERT_EQ(NXAPI_GetPhoneInfo(history.get(), word, 1, &full), 0);
  EXPECT_EQ(full.nIndex, 1);
  EXPECT_EQ(full.nSamples, 200);
  EXPECT_EQ(full.nPhoneme, 101);
  EXPECT_EQ(full.nSampa, 201);
  EXPECT_EQ(full.nViseme, 301);

  struct Variant {
    int (*query)(SYNC_HISTORY*, int, int, PHONE_INFO*);
    int16_t expected_code;
  };
  for (const Variant& v : {Variant{NXAPI_GetSampaInfo, 202}, Variant{NXAPI_GetVisemeInfo, 302}}) {
    SCOPED_TRACE(v.expected_code);
    PHONE_INFO info;
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(v.query(history.get(), word, 2, &info), 0);
    EXPECT_EQ(info.nIndex, 2);
    EXPECT_EQ(info.nSamples, 200);
    int16_t code = 0;
    // The single code is read from byte 8, just after the index and sample count; phoneme 2 gives
    // 202 for SAMPA and 302 for viseme.
    std::memcpy(&code, reinterpret_cast<const char*>(&info) + 8, sizeof code);
    EXPECT_EQ(code, v.expected_code);
    // Nothing past the one code: a caller's three-field record must survive.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
    for (std::size_t i = 10; i < sizeof info; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
  }
}

TEST(PhonemeQueries, BadWordOrPhonemeIsInvalidParam) {
  History history(4, 1.0);
  history.AddWord(100);
  // Valid inputs are word 0 or 1, and for word 1 phoneme 0 or 1.
  history.AddWord(100);  // word 1 has two phonemes
  PHONE_INFO info;
  std::memset(&info, 0x5A, sizeof info);
  using Count = int (*)(SYNC_HISTORY*, int);
  for (Count count : {Count{NXAPI_GetPhoneCount}, Count{NXAPI_GetSampaCount}, Count{NXAPI_GetVisemeCount}}) {
    EXPECT_EQ(count(history.get(), 2), NXAPI_INVALID_PARAM_ERROR);
    EXPECT_EQ(count(history.get(), -1), NXAPI_INVALID_PARAM_ERROR);
    EXPECT_EQ(count(nullptr, 0), NXAPI_INVALID_PARAM_ERROR);
  }
  using Info = int (*)(SYNC_HISTORY*, int, int, PHONE_INFO*);
  for (Info query : {Info{NXAPI_GetPhoneInfo}, Info{NXAPI_GetSampaInfo}, Info{NXAPI_GetVisemeInfo}}) {
    EXPECT_EQ(query(history.get(), 1, 2, &info), NXAPI_INVALID_PARAM_ERROR);  // the phoneme count
    EXPECT_EQ(query(history.get(), 1, -1, &info), NXAPI_INVALID_PARAM_ERROR);
    EXPECT_EQ(query(history.get(), 2, 0, &info), NXAPI_INVALID_PARAM_ERROR);
    EXPECT_EQ(query(history.get(), 1, 0, nullptr), NXAPI_INVALID_PARAM_ERROR);
    EXPECT_EQ(query(nullptr, 0, 0, &info), NXAPI_INVALID_PARAM_ERROR);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  // No rejected call wrote any byte of the shared output.
  for (std::size_t i = 0; i < sizeof info; ++i) EXPECT_EQ(bytes[i], 0x5A) << i;
}

// ---- Handle queries ----

TEST(HandleQueries, MaxWordForSyncIsThePageCapacity) {
  // With no sync table the handle's nMaxWords is returned; once a table is attached, its capacity
  // of 450 wins over nMaxWords.
  EXPECT_EQ(NXAPI_GetMaxWordForSync(nullptr), NXAPI_INVALID_PARAM_ERROR);
  MarkVoice voice;
  voice.get()->nMaxWords = 300;
  EXPECT_EQ(NXAPI_GetMaxWordForSync(voice.get()), 300);
  voice.get()->pSyncInfo = nxapi_sync_table_new(450);
  EXPECT_EQ(NXAPI_GetMaxWordForSync(voice.get()), 450);
}

TEST(HandleQueries, SsmlErrorIsTheHandlesBlock) {
  EXPECT_EQ(NXAPI_GetSSMLError(nullptr), nullptr);
  MarkVoice voice;
  voice.get()->ssmlError.nCount = 1;
  // The handle's own block is returned by address, so later changes on the handle show through the
  // pointer.
  NXSSML_ERROR_BLOCK* block = NXAPI_GetSSMLError(voice.get());
  ASSERT_EQ(block, &voice.get()->ssmlError);
  EXPECT_EQ(block->nCount, 1);
}

}  // namespace
