/*
 * Holds the run-time message table and looks entries up by number. The table is a constexpr array
 * ordered by number and checked sorted at compile time, so find_message can binary-search it with
 * lower_bound; issue_diagnostic takes the entry's severity and fills the text's "%d" and "%s" from
 * its arguments in order.
 */
#include "rt/messages.h"

#include <algorithm>
#include <array>

namespace rt {

namespace {

using enum Severity;

// Sorted by number.
constexpr std::array messages{
    Message{permission_denied, severe, "permission to access file denied, unit %d, file %s"},
    Message{end_of_file, severe, "end-of-file during read, unit %d, file %s"},
    Message{too_many_records, severe, "too many records in I/O statement, unit %d, file %s"},
    Message{close_error, severe, "CLOSE error, unit %d, file %s"},
    Message{file_not_found, severe, "file not found, unit %d, file %s"},
    Message{open_failure, severe, "open failure, unit %d, file %s"},
    Message{write_error, severe, "error during write, unit %d, file %s"},
    Message{read_error, severe, "error during read, unit %d, file %s"},
    Message{no_such_device, severe, "no such device, unit %d, file %s"},
    Message{file_name_error, severe, "file name specification error, unit %d, file %s"},
    Message{write_to_read_only, severe, "write to READONLY file, unit %d, file %s"},
    Message{list_syntax_error, severe, "list-directed I/O syntax error, unit %d, file %s"},
    Message{format_type_mismatch, severe, "format/variable-type mismatch, unit %d, file %s"},
    Message{format_syntax_error, severe, "syntax error in format, unit %d, file %s"},
    Message{input_conversion_error, severe, "input conversion error, unit %d, file %s"},
    Message{record_overflow, severe, "output statement overflows record, unit %d, file %s"},
    Message{format_expression_error, severe, "variable format expression value error, unit %d, file %s"},
    Message{out_of_memory, severe,
            "cannot allocate memory for the file buffer - out of memory, unit %d, file %s"},
    Message{no_data_descriptor, severe,
            "there is no data-edit-descriptor to match a data-item in the I/O list, unit %d, "
            "file %s"},
    Message{fault_invalid_memory_access, severe, "processor fault - invalid memory access"},
    Message{fault_stack_overflow, severe, "processor fault - stack overflow"},
    Message{fault_bus_error, severe, "processor fault - bus error"},
    Message{fault_arithmetic_trap, severe, "processor fault - arithmetic trap"},
    Message{fault_illegal_instruction, severe, "processor fault - illegal instruction"},
    Message{console_event, error, "program aborting due to %s event"},
};

// An entry added out of order fails the build here rather than making lower_bound miss entries at
// run time.
static_assert(std::is_sorted(messages.begin(), messages.end(),
                             [](const Message& a, const Message& b) { return a.number < b.number; }));

}  // namespace

const Message* find_message(unsigned number) {
  // lower_bound gives the first entry whose number is not less than the one sought; for 100,
  // between 98 and 105, that is the entry of 105.
  const auto found = std::lower_bound(messages.begin(), messages.end(), number,
                                      [](const Message& m, unsigned n) { return m.number < n; });
  // Only an exact match counts: a number past the last entry (201) yields end, one between entries
  // (100) yields the next entry, and both return nullptr, which issue_diagnostic reports as severe
  // with a fixed text.
  return found != messages.end() && found->number == number ? &*found : nullptr;
}

}  // namespace rt
