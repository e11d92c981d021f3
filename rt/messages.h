// The message table of the run-time diagnostics: number, severity and text
// ("%d" stands for a 32-bit integer, "%s" for a string), and a name for
// every number the runtime raises.
#pragma once

#include <string_view>

#include "rt/diagnostics.h"

namespace rt {

enum MessageNumber : unsigned {
  permission_denied = 9,
  end_of_file = 24,
  too_many_records = 27,
  close_error = 28,
  file_not_found = 29,
  open_failure = 30,
  write_error = 38,
  read_error = 39,
  no_such_device = 42,
  file_name_error = 43,
  write_to_read_only = 47,
  list_syntax_error = 59,
  format_type_mismatch = 61,
  format_syntax_error = 62,
  input_conversion_error = 64,
  record_overflow = 66,
  format_expression_error = 68,
  out_of_memory = 98,
  no_data_descriptor = 105,
  fault_invalid_memory_access = 150,
  fault_stack_overflow = 151,
  fault_bus_error = 152,
  fault_arithmetic_trap = 153,
  fault_illegal_instruction = 154,
  console_event = 200,
};

struct Message {
  MessageNumber number;
  Severity severity;
  std::string_view text;
};

// The entry of `number`; nullptr when the table has none.
const Message* find_message(unsigned number);

}  // namespace rt
