// The standard streams and the results file in the page: the streams are the
// page's terminal, the files live in its memory.
#include <cerrno>
#include <cstring>

#include "platform/path_names.h"
#include "platform/platform.h"
#include "platform/web/events.h"
#include "platform/web/host.h"
#include "platform/web/memory_files.h"

namespace platform {

Handle standard_input() { return 0; }
Handle standard_output() { return 1; }
Handle standard_error() { return 2; }

std::string describe_error(ErrorCode code) {
  std::string text = std::strerror(code);
  text += "\r\n";
  return text;
}

namespace {

bool is_console_stream(Handle handle) { return handle == standard_output() || handle == standard_error(); }

}  // namespace

WriteResult write_all(Handle handle, std::string_view bytes) {
  web::note_write();
  if (is_console_stream(handle)) {
    // The error stream is not waited on: whoever writes there may be ending
    // the run for the event already.
    if (handle != standard_error()) web::deliver_console_events();
    web::host_write(static_cast<int>(handle), bytes.data(), bytes.size());
    return {bytes.size(), 0};
  }
  if (web::is_file_handle(handle)) return web::write_file(handle, bytes);
  return {0, EBADF};
}

bool is_disk_file(Handle handle) { return web::is_file_handle(handle); }

bool is_terminal(Handle handle) {
  return handle >= standard_input() && handle <= standard_error() && web::host_is_terminal(static_cast<int>(handle));
}

ErrorCode cut_here(Handle handle) { return web::cut_file(handle, 0); }
ErrorCode cut_back(Handle handle, std::size_t bytes) { return web::cut_file(handle, bytes); }
// The page has one thread: no write of another can be under way.
ErrorCode cut_for_good(Handle handle, std::uint64_t size) {
  return web::is_file_handle(handle) ? web::cut_file_to(handle, static_cast<std::size_t>(size)) : 0;
}

ErrorCode close(Handle handle) {
  if (web::is_file_handle(handle)) return web::close_file(handle);
  return handle >= standard_input() && handle <= standard_error() ? 0 : EBADF;
}

// One directory, the root, and no symbolic links: "." components and
// repeated slashes are dropped, ".." goes up (from the root, to the root).
std::string absolute_name(const std::string& name) {
  return path_names::joined({}, name, path_names::DotDot::go_up);
}

OpenResult open_results_file(const std::string& name) {
  if (name.find('\0') != std::string::npos) {
    OpenResult result;
    result.failure = OpenFailure::bad_name;
    return result;
  }
  return web::open_file(absolute_name(name));
}

ReadResult read(Handle handle, char* buffer, std::size_t room) {
  if (web::is_file_handle(handle)) return web::read_file(handle, buffer, room);
  if (handle != standard_input()) return {0, EBADF, false};
  for (;;) {
    const long got = web::host_read(buffer, room);
    if (got >= 0) return {static_cast<std::size_t>(got), 0, false};
    web::deliver_console_events();  // the read was cut short by an event
  }
}

bool seek_back(Handle handle, std::size_t bytes) { return web::move_back(handle, bytes); }

}  // namespace platform
