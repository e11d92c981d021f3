// The message table of the run-time diagnostics: number, severity and text
// ("%d" stands for a 32-bit integer, "%s" for a string).
#pragma once

#include <string_view>

#include "rt/diagnostics.h"

namespace rt {

struct Message {
  unsigned number;
  Severity severity;
  std::string_view text;
};

// The entry of `number`; nullptr when the table has none.
const Message* find_message(unsigned number);

}  // namespace rt
