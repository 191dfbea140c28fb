#include "mark_index.h"

#include <stdexcept>

#include "log/log.h"

int MarkNameToIndex(const std::string& mark_name) {
  int index = -1;
  try {
    index = std::stoi(mark_name, nullptr, 10);
  } catch (const std::invalid_argument&) {
    // The run-time's own messages differ between platforms; the log keeps one
    // wording everywhere.
    LV_WARN("Mark string-to-int conversion failed: {}", "invalid stoi argument");
  } catch (const std::out_of_range&) {
    LV_WARN("Mark string-to-int conversion failed: {}", "stoi argument out of range");
  }
  return index;
}

