// Translation between the host's percentages and the SDK's engine values for
// pitch (flag 0), speed (flag 1) and volume (flag 2).
//
//   flag  attribute  engine value at 0 %  at 100 %
//   0     pitch      50                   200
//   1     speed      50                   400
//   2     volume     0                    500
//
// Divisions truncate toward zero and nothing is clamped to the scale: a
// percentage outside 0..100 gives an engine value outside it, which the
// caller or the SDK refuses. Only results beyond the range of int saturate.
#pragma once

namespace attribute_converter {

// The engine value of `percentage`; 0 with a warning for other flags.
int ToValue(int flag, int percentage);

// The percentage of `engine_value`; 0 with a warning for other flags.
int ToPercentage(int flag, int engine_value);

}  // namespace attribute_converter
