// A text read as the program reads a range: list-directed input of a kind-4
// element, from a record that holds the text.
#include <cstring>

#include "io/input_record.h"
#include "io/list_input.h"
#include "reader.h"

namespace exhaustive {
namespace {

// One record, then the end of the input.
class OneRecord final : public io::RecordSource {
 public:
  explicit OneRecord(std::string_view text) : text_(text) {}
  io::InputFailure next_record(std::string_view& record) override {
    if (given_) return io::InputFailure::end_of_input;
    given_ = true;
    record = text_;
    return io::InputFailure::none;
  }

 private:
  std::string_view text_;
  bool given_ = false;
};

}  // namespace

ProgramRead program_read(std::string_view text) {
  OneRecord record(text);
  float value = 0;
  const io::InputItem items[] = {&value};
  const io::InputFailure failure = io::read_list_items(record, items);
  ProgramRead read;
  if (failure == io::InputFailure::conversion) {
    read.outcome.overflow = true;
  } else if (failure != io::InputFailure::none) {
    read.failure = static_cast<unsigned>(failure);
  }
  std::memcpy(&read.outcome.bits, &value, sizeof value);
  if (read.outcome.overflow) read.outcome.bits = 0;
  return read;
}

}  // namespace exhaustive
