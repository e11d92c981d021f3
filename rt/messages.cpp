#include "rt/messages.h"

#include <algorithm>
#include <array>

namespace rt {

namespace {

using enum Severity;

// Sorted by number.
constexpr std::array messages{
    Message{9, severe, "permission to access file denied, unit %d, file %s"},
    Message{24, severe, "end-of-file during read, unit %d, file %s"},
    Message{27, severe, "too many records in I/O statement, unit %d, file %s"},
    Message{28, severe, "CLOSE error, unit %d, file %s"},
    Message{29, severe, "file not found, unit %d, file %s"},
    Message{30, severe, "open failure, unit %d, file %s"},
    Message{38, severe, "error during write, unit %d, file %s"},
    Message{39, severe, "error during read, unit %d, file %s"},
    Message{42, severe, "no such device, unit %d, file %s"},
    Message{43, severe, "file name specification error, unit %d, file %s"},
    Message{47, severe, "write to READONLY file, unit %d, file %s"},
    Message{59, severe, "list-directed I/O syntax error, unit %d, file %s"},
    Message{61, severe, "format/variable-type mismatch, unit %d, file %s"},
    Message{62, severe, "syntax error in format, unit %d, file %s"},
    Message{64, severe, "input conversion error, unit %d, file %s"},
    Message{66, severe, "output statement overflows record, unit %d, file %s"},
    Message{68, severe, "variable format expression value error, unit %d, file %s"},
    Message{98, severe,
            "cannot allocate memory for the file buffer - out of memory, unit %d, file %s"},
    Message{105, severe,
            "there is no data-edit-descriptor to match a data-item in the I/O list, unit %d, "
            "file %s"},
    Message{150, severe, "processor fault - invalid memory access"},
    Message{151, severe, "processor fault - stack overflow"},
    Message{152, severe, "processor fault - bus error"},
    Message{153, severe, "processor fault - arithmetic trap"},
    Message{154, severe, "processor fault - illegal instruction"},
    Message{200, error, "program aborting due to %s event"},
};

static_assert(std::is_sorted(messages.begin(), messages.end(),
                             [](const Message& a, const Message& b) { return a.number < b.number; }));

}  // namespace

const Message* find_message(unsigned number) {
  const auto found = std::lower_bound(messages.begin(), messages.end(), number,
                                      [](const Message& m, unsigned n) { return m.number < n; });
  return found != messages.end() && found->number == number ? &*found : nullptr;
}

}  // namespace rt
