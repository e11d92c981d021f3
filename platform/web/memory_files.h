// Internal to the web implementation: the file system in the page's memory.
// One directory, the root; files of blocks, with a cap on the bytes of all
// files together, past which a write fails as on a full disk. Handles from 3
// up name open files (0 to 2 are the terminal's streams).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::web {

bool is_file_handle(Handle handle);

// Opens `path` (absolute), created when missing; a second writer of a file
// that is open for writing gets it for reading only.
OpenResult open_file(const std::string& path);
WriteResult write_file(Handle handle, std::string_view bytes);
ReadResult read_file(Handle handle, char* buffer, std::size_t room);
ErrorCode cut_file(Handle handle, std::size_t before_position);
// Cuts a file longer than `size` to `size`; the position goes no further.
ErrorCode cut_file_to(Handle handle, std::size_t size);
bool move_back(Handle handle, std::size_t bytes);
// Closes the handle; a file closed by its writer is handed to the page.
ErrorCode close_file(Handle handle);
// Hands the page every file still open for writing (the run is ending).
void hand_over_open_files();

// The cap, in bytes (the host's, unless set here; 0 gives the host's back),
// and the bytes the files hold now.
void set_file_space(std::size_t bytes);
std::size_t file_space();
std::size_t file_space_used();

}  // namespace platform::web
