// A request's text prepared by the SDK and spoken into a file: the text
// read in each text type (UTF-8, UTF-16, code page 950, the engine's page,
// with or without SSML), its marks scanned, converted for the engine by the
// text converter, parsed by the SSML parser, and synthesized by the tone
// engine on the caller's thread. Voices of code pages 1252 and 949.
//
// Input: one byte choosing the voice (bit 0) and the text type (bits 1-3),
// then the text (UTF-16 units in host order for UTF-16 types).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"

namespace {

namespace fs = std::filesystem;
using lorvane::fuzz::Require;

constexpr int kRawFormat = 0;
// The tone engine speaks every word for a tenth of a second: longer texts
// only cost time.
constexpr std::size_t kMaxText = 1024;

constexpr int kTextTypes[] = {
    0,
    NXAPI_TEXT_UTF8,
    NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML,
    NXAPI_TEXT_UTF16,
    NXAPI_TEXT_UTF16 | NXAPI_TEXT_SSML,
    NXAPI_TEXT_CP950,
    NXAPI_TEXT_CP950 | NXAPI_TEXT_SSML,
    NXAPI_TEXT_SSML,
};

VOICE_INFO* g_handles[2];
fs::path g_output;

fs::path InstallEngine(const fs::path& folder, const char* speaker, const char* library, const char* file) {
  const fs::path root = folder / speaker;
  fs::create_directories(root / "bin");
  fs::copy_file(library, root / "bin" / file, fs::copy_options::overwrite_existing);
  return root;
}

VOICE_INFO* NewHandle(ENGINE_INFO* engine) {
  Require(engine != nullptr, "the SDK takes the tone voice");
  VOICE_INFO* handle = NXAPI_CreateHandle();
  Require(handle != nullptr && NXAPI_SetEngineHandle(handle, engine) == 0, "a handle binds the tone voice");
  Require(NXAPI_SetOutputFile(handle, g_output.c_str(), kRawFormat) == 0, "the handle writes a file");
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path& scratch = lorvane::fuzz::ScratchFolder();
  const fs::path work = scratch / "work";
  fs::create_directories(work);
  fs::copy_file(LORVANE_NXCONV_LIB, work / "libnxconv.so");
  fs::copy_file(LORVANE_NXSAVE_LIB, work / "libnxsave.so");
  fs::copy_file(LORVANE_NXSSML_LIB, work / "libnxssml.so");
  setenv("LORVANE_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (scratch / "documents").c_str(), 1);
  setenv("TMPDIR", scratch.c_str(), 1);
  g_output = scratch / "out.pcm";
  Require(NXAPI_Init((work.string() + "/").c_str()) >= 0, "the SDK initializes");
  const fs::path eng = InstallEngine(scratch, "tone", LORVANE_TONE_ENG_LIB, "nx_eng.so");
  const fs::path kor = InstallEngine(scratch, "tone-ko", LORVANE_TONE_KOR_LIB, "nx_kor.so");
  g_handles[0] = NewHandle(NXAPI_AddNewEngineInfo("tone", "f22", 100, eng.c_str(), "eng", "F", 1252, "en-us", "px", 0));
  g_handles[1] = NewHandle(NXAPI_AddNewEngineInfo("tone-ko", "f22", 1, kor.c_str(), "kor", "F", 949, "ko-kr", "px", 0));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const std::uint8_t choice = input.Byte();
  VOICE_INFO* handle = g_handles[choice & 1];
  const int type = kTextTypes[(choice >> 1) & 7];
  std::string text(input.Rest().substr(0, kMaxText));
  if ((type & NXAPI_TEXT_UTF16) != 0) text.resize(text.size() & ~std::size_t{1});
  const int result = NXAPI_TextToFile(handle, text.c_str(), static_cast<int>(text.size()), type);
  Require(result <= 0, "a request's result is 0 or an error code");
  std::error_code error;
  const auto written = fs::file_size(g_output, error);
  if (result == 0 && !error) Require(written % 2 == 0, "the file holds whole 16-bit samples");
  return 0;
}
