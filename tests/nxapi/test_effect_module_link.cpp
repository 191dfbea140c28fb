// The effect library as the SDK links it from the staged plug-in folder:
// found, bound, handed the SDK's memory hooks, and usable through the table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

std::atomic<int> g_hookAllocations{0};

void* CountingMalloc(size_t size) {
  ++g_hookAllocations;
  return std::malloc(size);
}
void* PlainCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* PlainRealloc(void* pointer, size_t size) { return std::realloc(pointer, size); }
void PlainFree(void* pointer) { std::free(pointer); }

using EffectModuleLink = SdkTest;

TEST_F(EffectModuleLink, StagedPluginFolderLinksTheEffectLibrary) {
  NXAPI_SetCallback4ExternalMemory(CountingMalloc, PlainCalloc, PlainRealloc, PlainFree);
  const std::string pluginDir = std::string(LORVANE_STAGE_DIR) + "/KSN_Lorvane/bin";
  const int missing = NXAPI_Init(pluginDir.c_str());
  ASSERT_GE(missing, 0);
  EXPECT_EQ(missing & NX_MISSING_NXEFFECT, 0);
  const NXEFFECT_DLL& effect = g_NXAPIDll.nxeffect;
  ASSERT_TRUE(effect.bLinked);
  ASSERT_TRUE(effect.open && effect.getBuffer && effect.close && effect.getVersion);

  char version[100];
  EXPECT_GT(effect.getVersion(version), 0);
  EXPECT_EQ(std::string(version).rfind("4.5.0.14, ", 0), 0u) << version;

  // A block through the SDK's own path: open, process, free, close.
  const std::vector<int16_t> pcm(800, 1234);
  void* handle = effect.open(0, 22050);
  ASSERT_NE(handle, nullptr);
  char* output = nullptr;
  const int before = g_hookAllocations;
  ASSERT_EQ(effect.getBuffer(handle, pcm.data(), 1600, &output), 1600);
  EXPECT_EQ(g_hookAllocations, before + 1) << "the output comes from the SDK's allocate hook";
  EXPECT_EQ(std::vector<int16_t>(reinterpret_cast<int16_t*>(output), reinterpret_cast<int16_t*>(output) + 800), pcm);
  effect.free(output);
  effect.close(handle);
}

}  // namespace
}  // namespace lorvane::test
