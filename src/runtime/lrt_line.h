// Reading text files line by line into a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdio>

enum LrtLineResult {
  LRT_LINE = 0,       // a whole line, its line feed kept when it had one
  LRT_LINE_LONG = 1,  // longer than the buffer: the rest is consumed, the start kept
  LRT_LINE_END = 2,   // nothing left to read
};

// Reads the next line into `line` (size at least 2). A carriage return is
// left in place for the caller; the last line needs no line feed.
LrtLineResult lrt_read_line(std::FILE* file, char* line, std::size_t size);
