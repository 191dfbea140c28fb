// The SDK's configuration files: an engine list file ("nxpath.ini") read by
// initialization and again as the qw family's list, a language
// configuration file ("nxapi_config.ini") read into the language-code
// table, and the values file of an installed voice's settings-store key
// read into its engine record. Each input is all of these files; one voice
// root holds a real engine so that listed voices can be bound.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/nxapi_config.h"
#include "fuzz_support.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi_process.h"
#include "voices/nxengine_config_sources.h"

namespace {

namespace fs = std::filesystem;
using lorvane::fuzz::Require;

fs::path g_work;
fs::path g_list;
fs::path g_voice_key;  // the folder of an installed voice's settings-store key
constexpr char kRegistryRoot[] = "Software\\PX\\NX";

template <std::size_t N>
bool Terminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

void CheckListed() {
  for (const ENGINE_INFO* e = NXAPI_GetFirstInstalledEngine(); e != nullptr; e = NXAPI_GetNextInstalledEngine(e)) {
    Require(Terminated(e->szSpeaker) && Terminated(e->szType) && Terminated(e->szVendor) && Terminated(e->szGender) &&
                Terminated(e->szISOCode) && Terminated(e->szLang) && Terminated(e->szVersion) &&
                Terminated(e->szBuildDate),
            "every text field of a listed voice is terminated");
    Require(e->szSpeaker[0] != '\0' && e->szType[0] != '\0', "a listed voice has a speaker and a type");
    for (const char* c = e->szSpeaker; *c != '\0'; ++c) {
      Require(!(*c >= 'A' && *c <= 'Z'), "listed speakers are lower case");
    }
    Require(e->pszDataPath != nullptr && std::strlen(e->pszDataPath) < 256, "a listed data root fits its limit");
    Require(e->pszLibPath != nullptr, "a listed voice has its engine library");
  }
  for (const auto& code : g_Process.szLangCode) Require(Terminated(code), "language codes are terminated");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path& scratch = lorvane::fuzz::ScratchFolder();
  g_work = scratch / "work";
  g_list = scratch / "nxpath.ini";
  fs::create_directories(g_work);
  // "/voice" is the root of a voice with a real engine, for the seeds.
  fs::create_directories(scratch / "voice" / "bin");
  fs::copy_file(LORVANE_TONE_ENG_LIB, scratch / "voice" / "bin" / "nx_eng.so", fs::copy_options::overwrite_existing);
  // Held open for the whole run: the SDK loads and unloads it with every
  // initialization, and libFuzzer must never see an instrumented module go.
  lorvane::fuzz::LoadModule((scratch / "voice" / "bin" / "nx_eng.so").string());
  setenv("LORVANE_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
  g_voice_key = scratch / "registry" / "HKEY_LOCAL_MACHINE" / "Software" / "PX" / "NX" / "fuzz" / "m16";
  fs::create_directories(g_voice_key);
  setenv("XDG_DOCUMENTS_DIR", (scratch / "documents").c_str(), 1);
  setenv("TMPDIR", scratch.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Seeds name the voice root as "@/"; the fuzzer keeps it working.
  for (std::size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at + 1)) {
    text.replace(at, 1, lorvane::fuzz::ScratchFolder().string());
  }
  lorvane::fuzz::WriteFile(g_list, text);
  Require(NXAPI_SetIniFile(g_list.c_str()) == 0, "the list file is taken");
  NXAPI_InitWithINI4Windows((g_work.string() + "/").c_str());
  CheckListed();
  engine_list_from_ini(g_list.c_str(), "qw");
  lorvane::fuzz::WriteFile(g_voice_key / "values.reg", text);
  engine_list_from_registry(kRegistryRoot, "px");
  CheckListed();
  NXAPI_Exit();
  nxapi_read_lang_config(g_list.c_str());
  CheckListed();
  nxapi_reset_lang_codes();
  return 0;
}
