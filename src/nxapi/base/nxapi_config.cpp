
/*
 * Works out where the engine list file and working directory are, then fills the language-code
 * table from the "[LANG]" section of "nxapi_config.ini" in the working directory. InitNXAPIConfig
 * only fills path fields that are still empty, so values already set in g_Process win. It resets
 * the table before reading the file, so entries come from the file or from the reset alone. Each
 * accepted "code=number" line writes one row; for a repeated number the later line wins.
 */
#include "base/nxapi_config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "lrt_line.h"
#include "nxapi_process.h"
#include "platform/paths.h"

namespace {

// The size includes the terminator. A longer line is reported by lrt_read_line as LRT_LINE_LONG
// and skipped as a whole.
constexpr std::size_t kLineSize = 1024;  // at most 1023 characters a line
constexpr char kConfigFileName[] = "nxapi_config.ini";
constexpr char kEngineListFileName[] = "nxpath.ini";

// `folder` + [separator] + `name` into `out`; false when it does not fit.
bool JoinPath(char (&out)[NXAPI_PATH_SIZE], const char* folder, const char* name) {
  const char separator[] = {platform::kPathSeparator, '\0'};
  // A separator is added only when the folder lacks one: "/data" and "nxpath.ini" give
  // "/data/nxpath.ini", and "/data/" gives the same. The check against sizeof out rejects output
  // that snprintf truncated.
  const int written = std::snprintf(out, sizeof out, "%s%s%s", folder,
                                    nx_ends_with_separator(folder) ? "" : separator, name);
  return written > 0 && static_cast<std::size_t>(written) < sizeof out;
}

// The first token: the text up to the first tab, carriage return or line feed.
void CutFirstToken(char* line) { line[std::strcspn(line, "\t\r\n")] = '\0'; }

// "code=number": the code (blanks kept) becomes entry `number` of the table.
void ApplyLangEntry(const char* entry, int line_number) {
  const char* equals = std::strchr(entry, '=');
  if (equals == nullptr) {
    NXLOG_E("%s:%d : language entry without '=' is skipped [%s]", kConfigFileName, line_number, entry);
    return;
  }
  const std::size_t code_length = static_cast<std::size_t>(equals - entry);
  char* number_end = nullptr;
  errno = 0;
  const long number = std::strtol(equals + 1, &number_end, 10);
  // The whole text after '=' must be digits. strtol skips leading blanks, so "en= 3" is accepted,
  // but "en=3 " or "en=" are rejected. "en-US=2" stores "en-US" in row 2.
  if (number_end == equals + 1 || *number_end != '\0' || errno != 0 || number < 0 ||
      number >= NXAPI_LANG_COUNT) {
    NXLOG_E("%s:%d : language number must be 0 to %d, entry skipped [%s]", kConfigFileName,
            line_number, NXAPI_LANG_COUNT - 1, entry);
    return;
  }
  if (code_length >= NXAPI_LANG_CODE_SIZE) {
    NXLOG_E("%s:%d : language code longer than %d characters, entry skipped [%s]",
            kConfigFileName, line_number, NXAPI_LANG_CODE_SIZE - 1, entry);
    return;
  }
  std::memcpy(g_Process.szLangCode[number], entry, code_length);
  g_Process.szLangCode[number][code_length] = '\0';
}

}  // namespace

bool nxapi_read_lang_config(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[kLineSize];
  bool in_lang_section = false;
  int line_number = 0;
  // Only lines after an exact "[LANG]" count, with no leading blanks. Once the section starts it
  // lasts to the end of the file: a later "[X]" header is read as an entry and skipped for lacking
  // '='.
  for (LrtLineResult result; (result = lrt_read_line(file, line, sizeof line)) != LRT_LINE_END;) {
    ++line_number;
    if (result == LRT_LINE_LONG) {
      NXLOG_E("%s:%d : line longer than %zu characters is skipped", kConfigFileName, line_number,
              kLineSize - 1);
      continue;
    }
    CutFirstToken(line);
    if (!in_lang_section) {
      in_lang_section = std::strcmp(line, "[LANG]") == 0;
    } else if (line[0] != '\0') {
      ApplyLangEntry(line, line_number);
    }
  }
  std::fclose(file);
  // The result is true whenever the file opened, even if it had no "[LANG]" section.
  return true;
}

void InitNXAPIConfig(NXAPI_DLL* table) {
  if (table == nullptr) return;
  if (g_Process.szIniFile[0] == '\0') {
    if (g_Process.szIniPath[0] == '\0') {
      nx_copy_text(g_Process.szIniFile, kEngineListFileName);
    } else if (!JoinPath(g_Process.szIniFile, g_Process.szIniPath, kEngineListFileName)) {
      NXLOG_E("configuration path too long [%s]", g_Process.szIniPath);
      g_Process.szIniFile[0] = '\0';
    }
  }
  if (g_Process.szWorkPath[0] == '\0') nx_copy_text(g_Process.szWorkPath, ".");
  nxapi_reset_lang_codes();

  char config_path[NXAPI_PATH_SIZE];
  if (!JoinPath(config_path, g_Process.szWorkPath, kConfigFileName)) {
    NXLOG_E("working directory too long for %s [%s]", kConfigFileName, g_Process.szWorkPath);
    return;
  }
  nxapi_read_lang_config(config_path);
}
