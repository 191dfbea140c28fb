// User dictionary and configuration slots, and user dictionary handles.

#include <gtest/gtest.h>

#include <string>

#include "base/nxapi_error.h"
#include "linguistic/nxuserdict_slots.h"
#include "test_user_dict_fixture.h"

namespace lorvane::test {
namespace {

// The dictionary and configuration calls side by side: they differ only in
// their table and codes.
struct Kind {
  // Label passed to SCOPED_TRACE, so a failing expectation shows whether the dictionary row or the
  // configuration row broke.
  const char* name;
  // The load, buffer-load, unload, flag and path calls of one table; load_ext also takes a data
  // pointer and its byte count.
  int (*load)(ENGINE_INFO*, int, const char*);
  int (*load_ext)(ENGINE_INFO*, int, const char*, const void*, int);
  int (*unload)(ENGINE_INFO*, int);
  int (*flag)(int);
  bool (*path)(int, char*, int);
  // Returned for a slot index outside the table (1024 in RefusalsCarryTheirCodes).
  int invalid_index;
  // Returned for a second load into a slot that is already taken.
  int busy;
  // Returned when the named file cannot be loaded, for example a missing file.
  int load_fail;
  const char* unload_line;  // what an unload of a slot the engine does not hold logs
};

// Every slot test loops over both rows, so the two tables are held to the same rules; only the
// codes (-151 to -153 against -161 to -163) and the warning text differ.
const Kind kKinds[] = {
    {"dictionary", NXAPI_LoadUserDict, NXAPI_LoadUserDictExt, NXAPI_UnloadUserDict, get_user_dict_flag,
     nxuserdict_slot_path, -151, -152, -153, "Check ReUnload From CopyDict!!! UnloadUserDict(7) : -1"},
    {"configuration", NXAPI_LoadUserConfig, NXAPI_LoadUserConfigExt, NXAPI_UnloadUserConfig, get_user_config_flag,
     nxuserconfig_slot_path, -161, -162, -163, "Check ReUnload From CopyConfig!!! UnloadUserConfig(7) : -1"},
};

// The buffer starts as "?", so a path call that writes nothing gives "?" rather than "", which
// tells an untouched buffer apart from an empty stored path.
std::string PathOf(const Kind& kind, int slot) {
  char path[NXAPI_USER_SLOT_PATH_SIZE] = "?";
  kind.path(slot, path, sizeof path);
  return path;
}

using UserSlots = UserDictTest;

// Follows one slot through load, refused reload, unload and reload in each table.
TEST_F(UserSlots, ASlotIsLoadedOnceAndFreedByUnload) {
  const std::string file = File("entries.txt", "# nothing\n");
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(kind.load(engine_, 5, file.c_str()), 0);
    EXPECT_EQ(kind.flag(5), 1);
    EXPECT_EQ(PathOf(kind, 5), file);
    // A second load into slot 5 is refused with the busy code, and the same code is also stored as
    // the global error.
    EXPECT_EQ(kind.load(engine_, 5, file.c_str()), kind.busy);
    EXPECT_EQ(nxapi_copy_error(nullptr).nErrorCode, kind.busy);
    EXPECT_EQ(kind.unload(engine_, 5), 0);
    EXPECT_EQ(kind.flag(5), 0);
    // After unload the path reads "" rather than "?", so the path call wrote an empty string for
    // the freed slot.
    EXPECT_EQ(PathOf(kind, 5), "");
    // The slot can be loaded again after unload, so unload freed it completely.
    EXPECT_EQ(kind.load(engine_, 5, file.c_str()), 0);
    EXPECT_EQ(kind.unload(engine_, 5), 0);
  }
}

// Null parameters, a bad index, a missing file, a negative index and an engine without an ID each
// give their own result.
TEST_F(UserSlots, RefusalsCarryTheirCodes) {
  const std::string file = File("entries.txt", "");
  const std::string missing = (scratch_.path() / "missing.txt").string();
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // The log is cleared for each kind, so the count of 4 covers only the four null-parameter
    // calls of this row.
    log_.Clear();
    EXPECT_EQ(kind.load(nullptr, 5, file.c_str()), -1);
    EXPECT_EQ(kind.load(engine_, 5, nullptr), -1);
    // A null path with a zero-byte buffer is refused.
    EXPECT_EQ(kind.load_ext(engine_, 5, nullptr, "x", 0), -1) << "a buffer needs a positive size";
    EXPECT_EQ(kind.unload(nullptr, 5), -1);
    EXPECT_EQ(log_.Matching("Invalid param", NXAPI_LOG_ERROR).size(), 4u);
    // Index 1024 lies outside the table, which the accessor test shows is refused there as well.
    EXPECT_EQ(kind.load(engine_, 1024, file.c_str()), kind.invalid_index);
    EXPECT_EQ(nxapi_copy_error(nullptr).nErrorCode, kind.invalid_index);
    // A missing file gives the load-fail code and leaves slot 5 free.
    EXPECT_EQ(kind.load(engine_, 5, missing.c_str()), kind.load_fail);
    EXPECT_EQ(kind.flag(5), 0);
    // A negative slot is slot 0.
    EXPECT_EQ(kind.load(engine_, -3, file.c_str()), 0);
    EXPECT_EQ(kind.flag(0), 1);
    // Unload maps -3 to slot 0 in the same way as load does, so slot 0 is freed.
    EXPECT_EQ(kind.unload(engine_, -3), 0);
    EXPECT_EQ(kind.flag(0), 0);
  }
  // A copy of the fixture's engine info that differs only in its ID; this check runs once, for the
  // dictionary call only.
  ENGINE_INFO unbound = *engine_;
  unbound.nEngineID = -1;
  EXPECT_EQ(NXAPI_LoadUserDict(&unbound, 5, file.c_str()), -4);
  EXPECT_EQ(nxapi_copy_error(nullptr).nErrorCode, -4);
  // Asking for the dictionary version gives the not-supported code.
  EXPECT_EQ(NXAPI_GetUserDictVersion(), NXAPI_NOT_SUPPORTED_ERROR);
}

TEST_F(UserSlots, AnEngineFailureArrivesAsTheSdkCode) {
  // The folder passes the SDK's writable-path test; the tone engine wants a
  // file and answers -3.
  const std::string folder = scratch_.path().string();
  // The failure the engine reports comes back as the SDK's dictionary load-fail constant, and the
  // same constant is stored as the global error.
  EXPECT_EQ(NXAPI_LoadUserDict(engine_, 9, folder.c_str()), NX_LOAD_USERDICT_ERROR_LOAD_FAIL);
  EXPECT_EQ(nxapi_copy_error(nullptr).nErrorCode, NX_LOAD_USERDICT_ERROR_LOAD_FAIL);
  EXPECT_EQ(NXAPI_LoadUserConfig(engine_, 9, folder.c_str()), NX_LOAD_USERCONFIG_ERROR_LOAD_FAIL);
  // Neither table keeps slot 9 after the engine refused it.
  EXPECT_EQ(get_user_dict_flag(9), 0);
  EXPECT_EQ(get_user_config_flag(9), 0);
}

// Loads each table from a memory buffer, once with no path and once with a 300-character path.
TEST_F(UserSlots, ABufferLoadsWithoutAPathAndLongPathsAreCut) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // The buffer "# empty\n" is 8 bytes long, and no path is given.
    EXPECT_EQ(kind.load_ext(engine_, 12, nullptr, "# empty\n", 8), 0);
    EXPECT_EQ(kind.flag(12), 1);
    EXPECT_EQ(PathOf(kind, 12), "");
    EXPECT_EQ(kind.unload(engine_, 12), 0);
    const std::string long_name(300, 'n');
    EXPECT_EQ(kind.load_ext(engine_, 12, long_name.c_str(), "# empty\n", 8), 0);
    // The stored path is cut to one character less than the path buffer size, which leaves room
    // for the terminator.
    EXPECT_EQ(PathOf(kind, 12), long_name.substr(0, NXAPI_USER_SLOT_PATH_SIZE - 1));
    EXPECT_EQ(kind.unload(engine_, 12), 0);
  }
}

// Slot 7 is marked taken in the table without any engine load. Unload must still free it and log
// one warning.
TEST_F(UserSlots, UnloadFreesTheSlotWhateverTheEngineSays) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // Taken in the table, not held by the engine.
    if (kind.flag == get_user_dict_flag) {
      set_user_dict_info(7, 1, "stale");
    } else {
      set_user_config_info(7, 1, "stale");
    }
    log_.Clear();
    // Unload returns 0 and clears the flag even though the engine does not hold the slot; the
    // warning text is the row's unload_line.
    EXPECT_EQ(kind.unload(engine_, 7), 0);
    EXPECT_EQ(kind.flag(7), 0);
    EXPECT_EQ(log_.Matching(kind.unload_line, NXAPI_LOG_WARN).size(), 1u);
  }
}

// The idle search runs from the top of the table downward and stops before slot 0.
TEST_F(UserSlots, TheIdleSearchNeverHandsOutSlotZero) {
  // On an empty table the first idle slot is the highest index, 1023.
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), 1023);
  const std::string file = File("entries.txt", "");
  ASSERT_EQ(NXAPI_LoadUserDict(engine_, 1023, file.c_str()), 0);
  // Once 1023 is loaded, the search moves down to 1022.
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), 1022) << "only a successful load takes a slot";
  // Marking slots 1 to NXAPI_USER_SLOT_COUNT-1 as taken leaves only slot 0 free. The search still
  // answers -1 and logs an error.
  for (int slot = 1; slot < NXAPI_USER_SLOT_COUNT; ++slot) set_user_dict_info(slot, 1, "");
  log_.Clear();
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), -1);
  EXPECT_EQ(log_.Matching("NXEngine_GetIdleDictIdx(-1) : error", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(get_user_dict_flag(0), 0);
  // The marks are cleared again, so no slot stays taken after the test.
  for (int slot = 1; slot < NXAPI_USER_SLOT_COUNT; ++slot) set_user_dict_info(slot, 0, "");
}

// Both accessors in both tables return -1 for indices below 0 or past the table, and log the call
// name with the index.
TEST_F(UserSlots, AccessorsRefuseIndicesOutsideTheTable) {
  log_.Clear();
  EXPECT_EQ(get_user_dict_flag(1024), -1);
  EXPECT_EQ(get_user_config_flag(-1), -1);
  EXPECT_EQ(set_user_dict_info(1024, 1, "x"), -1);
  EXPECT_EQ(set_user_config_info(5000, 1, "x"), -1);
  EXPECT_EQ(log_.Matching("get_user_dict_flag(1024) : error", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(log_.Matching("set_user_config_info(5000) : error", NXAPI_LOG_ERROR).size(), 1u);
}

TEST_F(UserSlots, ANewEngineTableStartsWithFreeSlots) {
  ASSERT_EQ(NXAPI_LoadUserDict(engine_, 40, File("entries.txt", "").c_str()), 0);
  // voice_ is set to null so that TearDown gets null instead of a handle that was already
  // released.
  NXAPI_ReleaseHandle(voice_);
  voice_ = nullptr;
  NXAPI_Exit();
  ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
  // The tone voice is installed again in a new subfolder, and engine_ now points at the new
  // engine.
  ASSERT_TRUE(InstallToneVoice(scratch_.path() / "again", &engine_));
  // Slot 40 was loaded before the exit, yet it reads free in the new table.
  EXPECT_EQ(get_user_dict_flag(40), 0) << "the module that held it is gone";
}

using UserDictHandles = UserDictTest;

TEST_F(UserDictHandles, CreationRefusesWhatItCannotUse) {
  struct Case {
    const char* path;
    const char* logged;
  };
  const std::string missing = (scratch_.path() / "missing.txt").string();
  // An 1100-character file name fails the same way as a missing file.
  const std::string too_long = (scratch_.path() / std::string(1100, 'x')).string();
  const Case cases[] = {
      {nullptr, "userDictHandle can't set file !!!"},
      {"", "userDictHandle can't set file !!!"},
      {missing.c_str(), "userDictHandle can't get file !!!"},
      {too_long.c_str(), "userDictHandle can't get file !!!"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    // The global error is reset first, so the -1 read afterwards must come from the create call.
    nxapi_set_global_error(0);
    EXPECT_EQ(NXAPI_CreateUserDictHandle(c.path), nullptr);
    EXPECT_EQ(nxapi_copy_error(nullptr).nErrorCode, -1);
    EXPECT_EQ(log_.Matching(c.logged, NXAPI_LOG_ERROR).size(), 1u) << c.logged;
  }
}

TEST_F(UserDictHandles, AHandleNamesItsFileUntilReleased) {
  const std::string file = File("names.dict", "");
  USER_DICT_INFO* dict = NXAPI_CreateUserDictHandle(file.c_str());
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->nState, NXAPI_USERDICT_STATE_VALID);
  // The buffer uses the handle API's own path size, which is separate from the slot table's path
  // size.
  char path[NXAPI_USERDICT_PATH_SIZE] = {};
  EXPECT_EQ(NXAPI_GetUserDictInfo(dict, path), 0);
  EXPECT_EQ(std::string(path), file);
  // A null buffer or a null handle is refused with -1.
  EXPECT_EQ(NXAPI_GetUserDictInfo(dict, nullptr), -1);
  EXPECT_EQ(NXAPI_GetUserDictInfo(nullptr, path), -1);

  // A new voice starts with no handle attached.
  EXPECT_EQ(NXAPI_GetUserDictHandle(voice_), nullptr);
  EXPECT_EQ(NXAPI_SetUserDictHandle(voice_, dict), 0);
  EXPECT_EQ(NXAPI_GetUserDictHandle(voice_), dict);
  EXPECT_EQ(NXAPI_SetUserDictHandle(nullptr, dict), -1);
  EXPECT_EQ(NXAPI_GetUserDictHandle(nullptr), nullptr);

  // After release the handle cannot be read, returned by the voice or attached again.
  NXAPI_ReleaseUserDictHandle(dict);
  EXPECT_EQ(NXAPI_GetUserDictHandle(voice_), nullptr) << "a released handle is not handed back";
  EXPECT_EQ(NXAPI_GetUserDictInfo(dict, path), -1);
  EXPECT_EQ(NXAPI_SetUserDictHandle(voice_, dict), -1) << "nor attached again";
  log_.Clear();
  // Releasing the same handle again and releasing null each log one "Invalid param" warning, which
  // makes 2 in total.
  NXAPI_ReleaseUserDictHandle(dict);
  NXAPI_ReleaseUserDictHandle(nullptr);
  EXPECT_EQ(log_.Matching("Invalid param", NXAPI_LOG_WARN).size(), 2u);
}

TEST_F(UserDictHandles, ANewHandleAtAReleasedOnesAddressIsNotTheOldOne) {
  const std::string file = File("names.dict", "");
  USER_DICT_INFO* first = NXAPI_CreateUserDictHandle(file.c_str());
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, first), 0);
  // The first handle is released while the voice still has it attached.
  NXAPI_ReleaseUserDictHandle(first);
  // Allocators tend to hand the same memory back; whether or not they do,
  // the voice must not take the new handle for the one it was given.
  USER_DICT_INFO* second = NXAPI_CreateUserDictHandle(file.c_str());
  ASSERT_NE(second, nullptr);
  // The voice reports no handle, even if second happens to share first's address.
  EXPECT_EQ(NXAPI_GetUserDictHandle(voice_), nullptr);
  NXAPI_ReleaseUserDictHandle(second);
}

TEST_F(UserDictHandles, DetachingReleasesTheVoicesCopy) {
  USER_DICT_INFO* dict = NXAPI_CreateUserDictHandle(File("names.dict", "").c_str());
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, dict), 0);
  // Attaching null detaches the handle and also clears the voice's own copy, pUserDictCopy.
  EXPECT_EQ(NXAPI_SetUserDictHandle(voice_, nullptr), 0);
  EXPECT_EQ(NXAPI_GetUserDictHandle(voice_), nullptr);
  EXPECT_EQ(voice_->pUserDictCopy, nullptr);
  NXAPI_ReleaseUserDictHandle(dict);
}

}  // namespace
}  // namespace lorvane::test
