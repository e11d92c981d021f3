// Internal to io/ (its tests use it too); other folders use io's public headers.
// The two read statements of console input as pure functions of a record
// source: the list-directed read of a list of elements and the read of one
// character field under an A descriptor. Each starts with a new record and
// discards what is left of its last record.
//
// They return InputFailure::none or the number of the message that ends the
// read; elements filled before a failure keep their new values, and the
// element being filled when it fails keeps its old one.
#pragma once

#include <cstddef>
#include <span>

#include "io/input_record.h"
#include "io/input_item.h"

namespace io {

// List-directed read. Values are separated by blanks, tabs, record ends,
// commas or a slash; a null value (",,") or a slash leaves elements unchanged;
// r*c repeats a value, r* a null value; a read goes on over as many records
// as its elements need. A character element takes a quoted string, cut or
// padded with blanks to its length; any other value for it is a conversion
// error, as is a string or a logical value for a numeric element.
InputFailure read_list_items(RecordSource& records, std::span<const InputItem> items);

// Formatted read of one character variable with Aw (width 0: the A without a
// width, whose field is as long as the variable). The field is the first w
// characters of a new record, padded with blanks, taken exactly as they are.
InputFailure read_a_field(RecordSource& records, std::size_t width, std::span<char> variable);

}  // namespace io
