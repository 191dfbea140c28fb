// The lexicon's part in preparing a request: rewriting the caller's UTF-8
// text with the voice's rules, and leading positions back through the
// rewrite afterwards.
#include <cstring>
#include <new>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "lexicon/nxlex.h"
#include "lexicon/nxlex_cache.h"
#include "lexicon/nxlex_rewrite_text.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request.h"

namespace {

NxlexLoad LoadRules(const VOICE_INFO* voice) {
  if (voice->pLexiconText != nullptr && voice->nLexiconTextSize > 0) {
    return nxlex_load_buffer(voice->pLexiconText, strnlen(voice->pLexiconText, voice->nLexiconTextSize));
  }
  return nxlex_load_file(voice->pszLexiconPath);
}

// The rewritten text becomes the request text, with room for conversion.
bool Install(VOICE_INFO* voice, NXLEX_REWRITE* rewritten) {
  const int length = rewritten->nLength;
  auto* text = static_cast<char*>(nx_calloc(static_cast<std::size_t>(nxapi_text_room(length)), 1));
  if (text == nullptr) return false;
  std::memcpy(text, rewritten->pText, static_cast<std::size_t>(length));
  nx_free(voice->pText);
  voice->pText = text;
  voice->nTextLen = length;
  voice->nSourceTextLen = length;  // what the conversion starts from
  voice->pLexiconRewrite = rewritten;
  return true;
}

int Rewrite(VOICE_INFO* voice, const NxlexRuleSet& rules) {
  NXLEX_REWRITE* rewritten = nullptr;
  int failed_rule = -1;
  const int replaced = nxlex_rewrite_text(rules, voice->pText, voice->nTextLen, &rewritten, &failed_rule);
  if (replaced > 0 && Install(voice, rewritten)) return replaced;
  nxlex_rewrite_free(rewritten);
  if (replaced == 0) {
    NXLOG_I("Text not modified by lexicon.");
  } else {
    NXLOG_E("Could not apply lexicon to text");
    if (failed_rule >= 0) {
      NXLOG_D("lexicon rule %d (%s) failed: %d", failed_rule, rules[failed_rule].pattern.c_str(), replaced);
    } else {
      NXLOG_D("lexicon rewrite failed: %d", replaced);
    }
  }
  return replaced;
}

int Apply(VOICE_INFO* voice) {
  // A record left from an earlier request must not lead this one's
  // positions astray.
  nxlex_rewrite_free(static_cast<NXLEX_REWRITE*>(voice->pLexiconRewrite));
  voice->pLexiconRewrite = nullptr;
  if ((voice->nTextType & NXAPI_TEXT_UTF8) == 0) return 0;
  if (voice->pszLexiconPath == nullptr && (voice->pLexiconText == nullptr || voice->nLexiconTextSize <= 0)) {
    return 0;
  }
  const NxlexLoad load = LoadRules(voice);
  if (load.bOpenFailed) {
    NXLOG_E("relexicon load error");
    return nxapi_set_error(&voice->errorInfo, NX_LOAD_USERDICT_ERROR_LOAD_FAIL);
  }
  if (load.nResult < 0) {
    NXLOG_E("LEXICON LOAD ERROR %d: %s", load.error.nCode, load.error.szMessage);
    return nxapi_set_error(&voice->errorInfo, NX_LOAD_USERDICT_ERROR_UNKNOWN);
  }
  NXLOG_I("Lexicon load status: %d", load.nResult);
  Rewrite(voice, *load.rules);  // a rewrite that fails leaves the text as it was
  return 0;
}

}  // namespace

int nxlex_apply_to_request(VOICE_INFO* voice) {
  try {
    return Apply(voice);
  } catch (const std::bad_alloc&) {
    NXLOG_E("memory alloc error");
    return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  }
}

bool nxlex_map_back(const VOICE_INFO* voice, int* position) {
  const auto* record = static_cast<const NXLEX_REWRITE*>(voice->pLexiconRewrite);
  return record == nullptr || nxlex_rewrite_map(*record, position);
}
