#include "lrt_line.h"

#include <cstring>

LrtLineResult lrt_read_line(std::FILE* file, char* line, std::size_t size) {
  if (std::fgets(line, static_cast<int>(size), file) == nullptr) return LRT_LINE_END;
  if (std::strchr(line, '\n') != nullptr || std::feof(file)) return LRT_LINE;
  // Skip to the end of the over-long line, so the next read starts a line.
  int c;
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
  }
  return LRT_LINE_LONG;
}
