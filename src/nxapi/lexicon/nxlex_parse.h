// The lexicon file format: one rule a line, "<letter><priority>TAB<pattern>
// TAB<replacement>", lines ended by CR or LF, "#" lines and empty lines
// skipped. A lower-case letter makes the pattern case sensitive, an
// upper-case one caseless.
#pragma once

#include <cstddef>

#include "lexicon/nxlex_rule.h"

// Parse and compile results (negative) with the message of the first fault.
#define NXLEX_ERROR_SYNTAX (-30)
#define NXLEX_ERROR_LINE_TOO_LONG (-31)
#define NXLEX_ERROR_READ (-32)
#define NXLEX_ERROR_PATTERN (-33)
#define NXLEX_ERROR_MEMORY (-10)

#define NXLEX_MESSAGE_SIZE 100
#define NXLEX_MAX_FILE_LINE 511  // bytes of a file line, without its line end

struct NxlexParseError {
  int nCode;
  char szMessage[NXLEX_MESSAGE_SIZE];
};

// Parses and compiles the rules in `length` bytes of `text` into `rules`,
// in the order they apply (ascending priority, file order among equals).
// Lines from a file are limited to NXLEX_MAX_FILE_LINE bytes. Returns the
// rule count, or a negative code with `error` filled and `rules` emptied.
int nxlex_parse(const char* text, std::size_t length, bool from_file, NxlexRuleSet& rules,
                NxlexParseError& error);

// Sets `error` and returns its code.
int nxlex_parse_fail(NxlexParseError& error, int code, const char* message);
