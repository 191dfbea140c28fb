// Linking the companion modules at initialization: candidate paths, missing
// and incomplete modules, what a module is handed on link, and unlinking.

#include <gtest/gtest.h>

#include <string>

#include "fake_modules/fake_module_report.h"
#include "library_files.h"
#include "linking/nxapi_dll.h"
#include "linking/windlfcn.h"
#include "nxapi_process.h"
#include "platform/dynamic_library.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

// Four distinct functions, so each module's report can be checked by address against exactly these
// hooks.
void* TestMalloc(size_t size) { return std::malloc(size); }
void* TestCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* TestRealloc(void* pointer, size_t size) { return std::realloc(pointer, size); }
void TestFree(void* pointer) { std::free(pointer); }

// Keeps a linked module loaded past NXAPI_Exit, so its report can be read.
class PinnedModule {
 public:
  // Opening the file a second time keeps the library loaded while this object lives, whatever the
  // SDK closes.
  explicit PinnedModule(const std::string& path) : library_(platform::OpenLibrary(path)) {}
  ~PinnedModule() {
    if (library_ != nullptr) platform::CloseLibrary(library_);
  }
  // The report lives inside the loaded library, so a pointer to it is only good while the library
  // stays loaded; a library without the symbol gives null.
  FakeModuleReport* Report() const {
    auto report = reinterpret_cast<FakeModuleReportFunc>(
        platform::GetSymbol(library_, "fake_module_report"));
    return report != nullptr ? report() : nullptr;
  }

 private:
  platform::LibraryHandle library_;
};

class ModuleLinking : public SdkTest {
 protected:
  // Each fake is installed under the first name the SDK tries for its module.
  void InstallAll() {
    InstallFake("fake_nxplay", LibraryFile("libnxplay"));
    InstallFake("fake_nxsave", LibraryFile("libnxsave"));
    InstallFake("fake_nxconv", LibraryFile("libnxconv"));
    InstallFake("fake_nxssml", LibraryFile("libnxssml"));
    InstallFake("fake_nxeffect", LibraryFile("libnxeffect"));
    InstallFake("fake_nxpreprocessor", LibraryFile("libnxpreprocessor"));
    InstallFake("fake_nxencoder", LibraryFile("libnxencoder"));
  }

  // Where the SDK looks for `name` in its working directory.
  std::string InWork(const std::string& name) const { return JoinPath({WorkDir(), name}); }
};

TEST_F(ModuleLinking, EmptyFolderMissesEveryModuleAndSaysWhy) {
  EXPECT_EQ(NXAPI_Init(WorkDir().c_str()), 0x11111);
  EXPECT_EQ(log_.Matching("dlopen error : ", NXAPI_LOG_ERROR).size(), 5u);
  // The preprocessor and the encoder are optional: their absence is a warning.
  EXPECT_EQ(log_.Matching("dlopen error : ", NXAPI_LOG_WARN).size(), 2u);
  // The error names the full path tried in the working directory.
  EXPECT_EQ(log_.Matching("dlopen error : " + InWork(LibraryFile("nxplay"))).size(), 1u);
  // The SSML parser has a third name to try.
  EXPECT_EQ(log_.Matching("dlopen error : " + InWork(LibraryFile("px_ssml_ft"))).size(), 1u);
  for (auto linked : {g_NXAPIDll.nxplay.bLinked, g_NXAPIDll.nxsave.bLinked,
                      g_NXAPIDll.nxconv.bLinked, g_NXAPIDll.nxssml.bLinked,
                      g_NXAPIDll.nxeffect.bLinked, g_NXAPIDll.nxpreprocessor.bLinked,
                      g_NXAPIDll.nxencoder.bLinked}) {
    EXPECT_EQ(linked, 0);
  }
}

TEST_F(ModuleLinking, EveryModuleLinksAndReceivesHooksLoggerAndConverter) {
  InstallAll();
  // The hooks are set before Init because they are handed to the modules when they link.
  NXAPI_SetCallback4ExternalMemory(TestMalloc, TestCalloc, TestRealloc, TestFree);
  // Pinned before Init so that the SSML report can still be read after NXAPI_Exit to count exit
  // calls.
  PinnedModule ssml_pin(InWork(LibraryFile("libnxssml")));

  ASSERT_EQ(NXAPI_Init(WorkDir().c_str()), 0);
  EXPECT_TRUE(g_NXAPIDll.nxpreprocessor.bLinked);
  EXPECT_TRUE(g_NXAPIDll.nxencoder.bLinked);

  // Memory hooks go to these four modules, each exactly once; libnxconv is not among them.
  for (const char* module : {"libnxplay", "libnxsave", "libnxssml", "libnxeffect"}) {
    SCOPED_TRACE(module);
    // The temporary pin closes at the end of this statement, but the SDK still holds the library,
    // so the report stays valid until NXAPI_Exit.
    const FakeModuleReport* report = PinnedModule(InWork(LibraryFile(module))).Report();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->memory_calls, 1);
    EXPECT_EQ(report->malloc_hook, &TestMalloc);
    EXPECT_EQ(report->calloc_hook, &TestCalloc);
    EXPECT_EQ(report->realloc_hook, &TestRealloc);
    EXPECT_EQ(report->free_hook, &TestFree);
  }
  // The logger goes to these three modules at INFO level, with no user pointer.
  for (const char* module : {"libnxplay", "libnxconv", "libnxssml"}) {
    SCOPED_TRACE(module);
    const FakeModuleReport* report = PinnedModule(InWork(LibraryFile(module))).Report();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->logger_calls, 1);
    EXPECT_NE(report->logger, nullptr);
    EXPECT_EQ(report->log_level, NXAPI_LOG_INFO);
    EXPECT_EQ(report->log_user, nullptr);
  }

  const FakeModuleReport* conv = PinnedModule(InWork(LibraryFile("libnxconv"))).Report();
  EXPECT_STREQ(conv->library_path, g_Process.szWorkPath);

  FakeModuleReport* ssml = ssml_pin.Report();
  EXPECT_EQ(ssml->init_calls, 1);
  // The conversion entries SSML received equal those resolved from nxconv, so nxconv is resolved
  // before SSML is initialized.
  EXPECT_EQ(ssml->iconv_utf8tomcs, reinterpret_cast<void*>(g_NXAPIDll.nxconv.utf8tomcs));
  EXPECT_EQ(ssml->iconv_utf8tomcs4sync, reinterpret_cast<void*>(g_NXAPIDll.nxconv.utf8tomcs4sync));
  EXPECT_EQ(ssml->iconv_utf8toucs, reinterpret_cast<void*>(g_NXAPIDll.nxconv.utf8_convert_to_ucs));
  EXPECT_EQ(ssml->iconv_getisostr, reinterpret_cast<void*>(g_NXAPIDll.nxconv.getisostr));

  // Exit calls SSML's exit once, closes its library and clears both the linked flag and the
  // resolved entries.
  NXAPI_Exit();
  EXPECT_EQ(ssml->exit_calls, 1);
  EXPECT_EQ(g_NXAPIDll.nxssml.hLib, nullptr);
  EXPECT_EQ(g_NXAPIDll.nxssml.bLinked, 0);
  EXPECT_EQ(g_NXAPIDll.nxplay.open, nullptr);
}

TEST_F(ModuleLinking, LoggerInstalledLaterReachesLinkedModules) {
  InstallFake("fake_nxplay", LibraryFile("libnxplay"));
  ASSERT_EQ(NXAPI_Init(WorkDir().c_str()) & NX_MISSING_NXPLAY, 0);
  PinnedModule play(InWork(LibraryFile("libnxplay")));
  const int calls_at_link = play.Report()->logger_calls;

  // Installing a logger later, even a null one, is forwarded once more to each linked module.
  NXAPI_SetCallback4Log(nullptr, nullptr);
  EXPECT_EQ(play.Report()->logger_calls, calls_at_link + 1);
  EXPECT_EQ(play.Report()->logger, nullptr);
}

TEST_F(ModuleLinking, SecondCandidateNameLinksAfterOneWarning) {
  // Only the second candidate name exists: the first miss is a warning, and the second name links
  // without any dlopen error.
  InstallFake("fake_nxplay", LibraryFile("nxplay"));
  EXPECT_EQ(NXAPI_Init(WorkDir().c_str()) & NX_MISSING_NXPLAY, 0);
  EXPECT_TRUE(g_NXAPIDll.nxplay.bLinked);
  const auto warnings =
      log_.Matching(InWork(LibraryFile("libnxplay")) + " is not found, try another lib...", NXAPI_LOG_WARN);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(log_.Matching("dlopen error : " + InWork(LibraryFile("nxplay"))).empty());
}

TEST_F(ModuleLinking, ModuleLackingARequiredEntryPointIsOpenedButNotLinked) {
  // This fake lacks a required entry point: the library stays open but is not linked, and the
  // missing-SSML bit is set.
  InstallFake("fake_nxssml_no_update", LibraryFile("libnxssml"));
  EXPECT_NE(NXAPI_Init(WorkDir().c_str()) & NX_MISSING_NXSSML, 0);
  EXPECT_EQ(log_.Matching("InitNXSSML Failure !!!!!", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_NE(g_NXAPIDll.nxssml.hLib, nullptr);
  EXPECT_EQ(g_NXAPIDll.nxssml.bLinked, 0);

  char version[NXAPI_VERSION_SIZE] = "untouched";
  // The version query refuses an unlinked module, leaves the caller's buffer as it was, and
  // records the code as the last error, readable with a null handle.
  EXPECT_EQ(NXAPI_GetSSMLVersion(version), NXAPI_DLL_NXSSML_NOT_LINKING);
  EXPECT_STREQ(version, "untouched");
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, NXAPI_DLL_NXSSML_NOT_LINKING);
}

TEST_F(ModuleLinking, LinkingAgainChangesNothingAndSaysSo) {
  InstallFake("fake_nxplay", LibraryFile("libnxplay"));
  NXAPI_Init(WorkDir().c_str());
  const platform::LibraryHandle library = g_NXAPIDll.nxplay.hLib;
  log_.Clear();

  // Linking an already linked module returns 1, warns, and keeps the same library handle.
  EXPECT_EQ(InitNXPlay(&g_NXAPIDll), 1);
  EXPECT_EQ(log_.Matching("InitNXPlay, already InitNXPlay", NXAPI_LOG_WARN).size(), 1u);
  EXPECT_EQ(g_NXAPIDll.nxplay.hLib, library);

  // A null table returns 0 and logs an error.
  EXPECT_EQ(InitNXPlay(nullptr), 0);
  EXPECT_EQ(log_.Matching("InitNXPlay, param is null", NXAPI_LOG_ERROR).size(), 1u);
}

TEST_F(ModuleLinking, VersionExListsEachLinkedModuleWithAVersionInOrder) {
  char sdk_version[NXAPI_VERSION_SIZE];
  NXAPI_GetVersion(sdk_version);
  char version[NXAPI_VERSION_EX_SIZE];

  NXAPI_Init(WorkDir().c_str());
  NXAPI_GetVersionEx(version);
  // With no modules linked, only the NXAPI line is listed.
  EXPECT_EQ(std::string(version), std::string("NXAPI : ") + sdk_version);
  NXAPI_Exit();

  InstallAll();
  // The full fake is removed before the required-only one is installed under the same name.
  std::filesystem::remove(work_.path() / LibraryFile("libnxplay"));
  InstallFake("fake_nxplay_required_only", LibraryFile("libnxplay"));  // links, but has no version
  ASSERT_EQ(NXAPI_Init(WorkDir().c_str()), 0);
  NXAPI_GetVersionEx(version);
  // Modules are listed in this fixed order, one line each; nxplay links but gives no version, so
  // it has no line.
  EXPECT_EQ(std::string(version), std::string("NXAPI : ") + sdk_version +
                                      "\nSSML : fake nxssml 1.0"
                                      "\nNXSave : fake nxsave 1.0"
                                      "\nNXConv : fake nxconv 1.0"
                                      "\nNXEffect : fake nxeffect 1.0");

  char ssml_version[NXAPI_VERSION_SIZE] = {};
  EXPECT_EQ(NXAPI_GetSSMLVersion(ssml_version), 0);
  EXPECT_STREQ(ssml_version, "fake nxssml 1.0");
}

TEST(DynamicLoadingLayer, ErrorTextsFollowTheLastLoaderError) {
  const std::pair<platform::ErrorCode, const char*> cases[] = {
      {platform::kErrorSuccess, ""},
      {platform::kErrorSharingViolation, "Sharing violation"},
      {platform::kErrorModNotFound, "Module not found"},
      {platform::kErrorProcNotFound, "Symbol not found"},
      {platform::kErrorBadExeFormat, "Invalid image format"},
      {platform::kErrorAccessDenied, "Operation failed"},
  };
  // dlerror gives a fixed text for each last loader error, and an empty string on success.
  for (const auto& [code, text] : cases) {
    platform::SetLastLibraryError(code);
    EXPECT_STREQ(windlfcn::dlerror(), text) << code;
  }
  platform::SetLastLibraryError(platform::kErrorSharingViolation);
  // A failed open of a missing file leaves the loader error set just before it.
  EXPECT_EQ(windlfcn::dlopen(JoinPath({"/nonexistent", LibraryFile("libnothing")}).c_str()), nullptr);
  EXPECT_STREQ(windlfcn::dlerror(), "Sharing violation") << "a missing file must not touch the error";
  // Closing a null handle returns 1.
  EXPECT_EQ(windlfcn::dlclose(nullptr), 1);
}

}  // namespace
}  // namespace lorvane::test
