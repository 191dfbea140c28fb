// The index that a mark's name stands for.
#pragma once

#include <string>

// The leading decimal number of `mark_name` (white space skipped, an optional
// sign, anything after the digits ignored: "7abc" is 7). -1, with a warning,
// when there is no number or it does not fit an int.
int MarkNameToIndex(const std::string& mark_name);

