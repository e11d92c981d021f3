// The room a table needs in the page's memory: the bytes of its first rows
// tell the size of the whole, and a table that will not fit under the cap is
// told to the host at once (the page says so beside the terminal; the write
// that meets the cap fails as on a full disk all the same).
#include <cstdint>

#include "platform/platform.h"
#include "platform/web/host.h"
#include "platform/web/memory_files.h"

namespace platform {

namespace {

std::size_t used_at_begin = 0;

}  // namespace

void note_table_rows(std::int64_t done, std::int64_t rows) {
  if (done == 0) {
    used_at_begin = web::file_space_used();
    web::host_table_begins(rows);
    return;
  }
  if (done < 0 || rows < done) return;
  const double bytes_per_row = static_cast<double>(web::file_space_used() - used_at_begin) / static_cast<double>(done);
  const double needed = static_cast<double>(used_at_begin) + bytes_per_row * static_cast<double>(rows);
  const double space = static_cast<double>(web::file_space());
  if (needed > space) web::host_table_will_not_fit(rows, needed, space);
}

}  // namespace platform
