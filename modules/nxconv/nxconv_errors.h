// Result codes of the text converter. Conversions return the output length
// (0 for an empty text); every failure is one of these negative codes.
#pragma once

enum NxconvError {
  NXCONV_ERR_ARGUMENT = -1,       // null pointer, negative count or length
  NXCONV_ERR_CODEPAGE = -2,       // a code page this converter does not serve
  NXCONV_ERR_INVALID_INPUT = -3,  // malformed source text or code point
  NXCONV_ERR_UNREPRESENTABLE = -4,  // a character the target code page lacks
  NXCONV_ERR_NO_ROOM = -5,        // the output would pass its bound
};
