// Arbitrary bytes as the typed input of a list-directed read, for every kind
// of element and a mixed list: the read either fills its elements or ends
// with one of its messages, and never takes bytes beyond the record it stops in.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "io/input_record.h"
#include "io/list_input.h"
#include "quad/binary128.h"

namespace {

bool is_message_of_a_read(io::InputFailure f) {
  return f == io::InputFailure::none || f == io::InputFailure::end_of_input ||
         f == io::InputFailure::syntax || f == io::InputFailure::conversion;
}

void read_from_start(int fd, std::size_t size, std::span<const io::InputItem> items) {
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  io::RecordReader reader(fd);
  if (!is_message_of_a_read(io::read_list_items(reader, items))) std::abort();
  if (lseek(fd, 0, SEEK_CUR) > static_cast<off_t>(size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("list_read_fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
  if (size != 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

  std::int32_t integers[3] = {};
  float floats[3] = {};
  double doubles[3] = {};
  quad::Binary128 quads[3] = {};
  char text[3][8] = {};
  const io::InputItem lists[][3] = {
      {&integers[0], &integers[1], &integers[2]},
      {&floats[0], &floats[1], &floats[2]},
      {&doubles[0], &doubles[1], &doubles[2]},
      {&quads[0], &quads[1], &quads[2]},
      {std::span<char>(text[0]), std::span<char>(text[1]), std::span<char>(text[2])},
  };
  for (const auto& items : lists) read_from_start(fd, size, items);
  const io::InputItem mixed[] = {&integers[0], &floats[0], &doubles[0], &quads[0], std::span<char>(text[0])};
  read_from_start(fd, size, mixed);
  return 0;
}
