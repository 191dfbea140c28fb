// Lexicon handles and how a voice handle takes its rules: from a handle, a
// file path or a buffer, one at a time, with released handles recognised
// without reading them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/nxapi_error.h"
#include "test_lexicon_fixture.h"

namespace lorvane::test {
namespace {

using LexiconHandles = LexiconTest;

TEST_F(LexiconHandles, CreateChecksThePathAndReleaseFreesOnlyLiveHandles) {
  const std::string path = Lexicon("en.lex", "a1\tfoo\tbar\n");
  struct Case {
    const char* what;
    std::string path;
    const char* message;
  };
  // An empty path in a case stands for a null pointer. The too-long path fills
  // NXAPI_LEXICON_PATH_SIZE characters and leaves no room for the terminator.
  const Case refused[] = {
      {"null", "", "userDictHandle can't set file !!!"},
      {"missing file", (scratch_.path() / "none.lex").string(), "lexiconHandle can't get file !!!"},
      {"path too long", std::string(NXAPI_LEXICON_PATH_SIZE, 'p'), "lexiconHandle path is too long !!!"},
  };
  for (const Case& c : refused) {
    log_.Clear();
    g_LastError.nErrorCode = 0;
    EXPECT_EQ(NXAPI_CreateLexiconHandle(c.path.empty() ? nullptr : c.path.c_str()), nullptr) << c.what;
    EXPECT_EQ(g_LastError.nErrorCode, NXAPI_INVALID_PARAM_ERROR) << c.what;
    EXPECT_EQ(log_.Matching(c.message, NXAPI_LOG_ERROR).size(), 1u) << c.what;
  }
  // An empty string is refused as well; its log message is not checked here.
  EXPECT_EQ(NXAPI_CreateLexiconHandle(""), nullptr);

  LEXICON_INFO* lexicon = NXAPI_CreateLexiconHandle(path.c_str());
  ASSERT_NE(lexicon, nullptr);
  EXPECT_EQ(lexicon->nState, NXAPI_LEXICON_STATE_VALID);
  char out[NXAPI_LEXICON_PATH_SIZE];
  // GetLexiconInfo copies the path the handle was created from into the caller's buffer.
  ASSERT_EQ(NXAPI_GetLexiconInfo(lexicon, out), 0);
  EXPECT_EQ(std::string(out), path);
  EXPECT_EQ(NXAPI_GetLexiconInfo(nullptr, out), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetLexiconInfo(lexicon, nullptr), NXAPI_INVALID_PARAM_ERROR);

  NXAPI_ReleaseLexiconHandle(lexicon);
  log_.Clear();
  // Neither call may read or free the released memory (the sanitizer run
  // would report it).
  EXPECT_EQ(NXAPI_GetLexiconInfo(lexicon, out), NXAPI_INVALID_PARAM_ERROR);
  // Releasing again and releasing null must each log one "Invalid param" warning, which makes the
  // two counted below.
  NXAPI_ReleaseLexiconHandle(lexicon);
  NXAPI_ReleaseLexiconHandle(nullptr);
  EXPECT_EQ(log_.Matching("Invalid param", NXAPI_LOG_WARN).size(), 2u);
}

TEST_F(LexiconHandles, AVoiceLetsGoOfAReleasedHandleButKeepsItsRules) {
  const std::string path = Lexicon("en.lex", "a1\tfoo\tbar\n");
  LEXICON_INFO* lexicon = NXAPI_CreateLexiconHandle(path.c_str());
  ASSERT_NE(lexicon, nullptr);
  ASSERT_EQ(NXAPI_SetLexiconHandle(voice_, lexicon), 0);
  EXPECT_EQ(NXAPI_GetLexiconHandle(voice_), lexicon);

  NXAPI_ReleaseLexiconHandle(lexicon);
  // A new handle may well take the released one's memory; it is still not
  // the handle the voice was given.
  LEXICON_INFO* successor = NXAPI_CreateLexiconHandle(path.c_str());
  ASSERT_NE(successor, nullptr);
  // The voice forgets the released handle, and both of its lexicon pointers go back to null.
  EXPECT_EQ(NXAPI_GetLexiconHandle(voice_), nullptr);
  EXPECT_EQ(voice_->pLexicon, nullptr);
  EXPECT_EQ(voice_->pLexiconCopy, nullptr);
  EXPECT_EQ(Prepared("foo"), "bar") << "the voice keeps the file it installed";

  ASSERT_EQ(NXAPI_SetLexiconHandle(voice_, successor), 0) << "setting a handle replaces the file";
  EXPECT_EQ(NXAPI_GetLexiconHandle(voice_), successor);
  ASSERT_EQ(NXAPI_SetLexiconHandle(voice_, nullptr), 0);
  EXPECT_EQ(NXAPI_GetLexiconHandle(voice_), nullptr);
  EXPECT_EQ(Prepared("foo"), "foo") << "a null handle leaves the voice without rules";
  NXAPI_ReleaseLexiconHandle(successor);
  // A released handle is refused here even though it was valid a moment ago.
  EXPECT_EQ(NXAPI_SetLexiconHandle(voice_, successor), NXAPI_INVALID_PARAM_ERROR) << "released";
  EXPECT_EQ(NXAPI_SetLexiconHandle(nullptr, nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetLexiconHandle(nullptr), nullptr);
}

TEST_F(LexiconHandles, TakesOnlyExistingLexFilesAndOneAtATime) {
  const std::string rules = "a1\tfoo\tbar\n";
  std::filesystem::create_directories(scratch_.path() / "folder.lex");
  struct Case {
    std::string path;
    int expected;
  };
  // Only the file name's ending is checked, without regard to case: .LEX, .lexicon and .Lex are
  // taken. A .lex in a folder name, ".le", a missing file and a folder named .lex are refused.
  const Case cases[] = {
      {Lexicon("upper.LEX", rules), 0},
      {Lexicon("longer.lexicon", rules), 0},
      {Lexicon("dots.v2.Lex", rules), 0},
      {Lexicon("rules.txt", rules), NX_LOAD_USERDICT_ERROR_LOAD_FAIL},
      {Lexicon("plain", rules), NX_LOAD_USERDICT_ERROR_LOAD_FAIL},
      {Lexicon("a.lex.d/rules", rules), NX_LOAD_USERDICT_ERROR_LOAD_FAIL},
      {Lexicon("short.le", rules), NX_LOAD_USERDICT_ERROR_LOAD_FAIL},
      {(scratch_.path() / "missing.lex").string(), NX_LOAD_USERDICT_ERROR_LOAD_FAIL},
      {(scratch_.path() / "folder.lex").string(), NX_LOAD_USERDICT_ERROR_LOAD_FAIL},
  };
  for (const Case& c : cases) {
    // Each case unloads first, so a rule set left by the previous case cannot turn the result into
    // a busy error.
    ASSERT_EQ(NXAPI_UnloadLexicon(voice_), 0);
    EXPECT_EQ(SetLexiconFromFile(voice_, c.path.c_str()), c.expected) << c.path;
    EXPECT_EQ(NXAPI_GetLastErrorInfo(voice_)->nErrorCode, c.expected) << c.path;
  }
  const std::string first = cases[0].path;
  ASSERT_EQ(NXAPI_UnloadLexicon(voice_), 0);
  ASSERT_EQ(SetLexiconFromFile(voice_, first.c_str()), 0);
  // Setting again without unloading gives INDEX_BUSY. LoadLexiconFromFile unloads on its own, so
  // the next call succeeds and switches to the new path.
  EXPECT_EQ(SetLexiconFromFile(voice_, first.c_str()), NX_LOAD_USERDICT_ERROR_INDEX_BUSY);
  EXPECT_EQ(NXAPI_LoadLexiconFromFile(voice_, cases[1].path.c_str()), 0) << "loading unloads first";
  EXPECT_EQ(std::string(voice_->pszLexiconPath), cases[1].path);

  EXPECT_EQ(SetLexiconFromFile(nullptr, first.c_str()), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(SetLexiconFromFile(voice_, nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_LoadLexiconFromFile(voice_, nullptr), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_LoadLexiconFromFile(nullptr, first.c_str()), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_UnloadLexicon(nullptr), NXAPI_INVALID_PARAM_ERROR);
}

TEST_F(LexiconHandles, ABufferIsCopiedNoFurtherThanItsSize) {
  ASSERT_EQ(NXAPI_LoadLexiconFromFile(voice_, Lexicon("en.lex", "a1\tfoo\tfile\n").c_str()), 0);
  // Exactly the rule's bytes, with no NUL after them.
  const std::string rule = "a1\tfoo\tbuffer";
  const std::vector<char> exact(rule.begin(), rule.end());
  // Thirteen bytes with no NUL after them must be copied no further than the given size. The info
  // log confirms the size matches the bytes read.
  ASSERT_EQ(NXAPI_LoadLexiconFromBuffer(voice_, exact.data(), static_cast<int>(exact.size())), 0);
  EXPECT_EQ(voice_->pszLexiconPath, nullptr) << "a buffer replaces the file";
  EXPECT_EQ(log_.Matching("Same Size : Input Size(13), BufferLength(13)", NXAPI_LOG_INFO).size(), 1u);
  EXPECT_EQ(Prepared("foo"), "buffer");

  // The literal holds 12 characters but the call claims 100. The mismatch is logged as an error,
  // yet the 12-byte rule is still loaded.
  ASSERT_EQ(NXAPI_LoadLexiconFromBuffer(voice_, "a1\tfoo\tshort", 100), 0);
  EXPECT_EQ(log_.Matching("Diff Size : Input Size(100), BufferLength(12)", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(Prepared("foo"), "short");

  EXPECT_EQ(NXAPI_LoadLexiconFromBuffer(voice_, nullptr, 5), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(Prepared("foo"), "foo") << "a refused buffer still unloads the old rules";
  // A size of 0 is refused like a null buffer or a null voice.
  EXPECT_EQ(NXAPI_LoadLexiconFromBuffer(voice_, "a1\tfoo\tbar", 0), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_LoadLexiconFromBuffer(nullptr, "a1\tfoo\tbar", 10), NXAPI_INVALID_PARAM_ERROR);
}

}  // namespace
}  // namespace lorvane::test
