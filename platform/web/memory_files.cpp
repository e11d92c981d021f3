#include "platform/web/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/web/host.h"

namespace platform::web {

namespace {

// Blocks of 1 MiB: a file grows without copying what it holds. A host that
// can keep blocks (the page's program worker, as Blobs) is handed each block
// that the writing has left behind, and the module's memory gives it up: the
// memory, once grown, never shrinks, and would otherwise hold every file
// beside the page's own copy of it. A kept block comes back when it is
// written again or cut; it is read where it is kept.
constexpr std::size_t block_size = std::size_t{1} << 20;
constexpr std::size_t longest_name = 255;

struct File {
  std::string path;
  int number = 0;                                // the host's name for it, from 1
  bool kept_by_host = false;                     // its blocks left behind go to the host
  std::vector<std::unique_ptr<char[]>> blocks;   // null: kept by the host
  std::size_t size = 0;
  bool writer_open = false;
};

struct OpenFile {
  File* file = nullptr;  // null: the slot is free
  std::size_t position = 0;
  bool read_only = false;
};

constexpr Handle first_file_handle = 3;
constexpr std::size_t max_open_files = 16;

std::vector<std::unique_ptr<File>> files;
OpenFile open_files[max_open_files];
std::size_t space_used = 0;
std::size_t space_set = 0;

OpenFile* open_file_of(Handle handle) {
  if (handle < first_file_handle || handle >= first_file_handle + static_cast<Handle>(max_open_files)) return nullptr;
  OpenFile& open = open_files[handle - first_file_handle];
  return open.file != nullptr ? &open : nullptr;
}

// The block, in the module's memory (given back by the host if it kept it).
char* block_in_memory(File& file, std::size_t index) {
  std::unique_ptr<char[]>& block = file.blocks[index];
  if (!block) {
    block.reset(new char[block_size]);
    host_give_block_back(file.number, index, block.get(), block_size);
  }
  return block.get();
}

// The blocks before the one the writing is in and the one before it (a
// record cut back may reach that far) go to the host.
void keep_blocks_behind(File& file, std::size_t position) {
  if (!file.kept_by_host) return;
  for (std::size_t index = position / block_size; index >= 2 && file.blocks[index - 2]; --index) {
    host_keep_block(file.number, index - 2, file.blocks[index - 2].get(), block_size);
    file.blocks[index - 2].reset();
  }
}

// Grows or shrinks the file to `size` bytes; new bytes are zero.
void resize(File& file, std::size_t size) {
  const std::size_t blocks = (size + block_size - 1) / block_size;
  if (blocks < file.blocks.size() && file.kept_by_host) host_forget_blocks(file.number, blocks);
  while (file.blocks.size() < blocks) file.blocks.emplace_back(new char[block_size]());
  if (size < file.size && size % block_size != 0) {
    // What a later growth brings back must read as zero.
    const std::size_t keep = size % block_size;
    std::memset(block_in_memory(file, size / block_size) + keep, 0, std::min(block_size - keep, file.size - size));
  }
  file.blocks.resize(blocks);
  space_used = space_used - file.size + size;
  file.size = size;
}

void hand_over(const File& file) {
  host_file_begin(file.path.c_str());
  for (std::size_t at = 0; at < file.size; at += block_size) {
    const std::size_t index = at / block_size;
    const std::size_t size = std::min(block_size, file.size - at);
    if (file.blocks[index]) host_file_part(file.blocks[index].get(), size);
    else host_file_kept_part(file.number, index, size);
  }
  host_file_end();
}

std::string_view name_in_root(std::string_view path) { return path.substr(1); }

}  // namespace

bool is_file_handle(Handle handle) { return open_file_of(handle) != nullptr; }

void set_file_space(std::size_t bytes) { space_set = bytes; }

std::size_t file_space() { return space_set != 0 ? space_set : host_file_space(); }

std::size_t file_space_used() { return space_used; }

OpenResult open_file(const std::string& path) {
  OpenResult result;
  const std::string_view name = name_in_root(path);
  if (name.empty()) {
    result.failure = OpenFailure::access_denied;  // the root directory itself
    result.error = EISDIR;
    return result;
  }
  if (name.find('/') != std::string_view::npos) {
    result.failure = OpenFailure::not_found;  // no directory but the root
    result.error = ENOENT;
    return result;
  }
  if (name.size() > longest_name) {
    result.failure = OpenFailure::bad_name;
    result.error = ENAMETOOLONG;
    return result;
  }
  const auto slot = std::find_if(std::begin(open_files), std::end(open_files),
                                 [](const OpenFile& open) { return open.file == nullptr; });
  if (slot == std::end(open_files)) {
    result.failure = OpenFailure::too_many_files;
    result.error = EMFILE;
    return result;
  }
  auto found = std::find_if(files.begin(), files.end(), [&](const auto& file) { return file->path == path; });
  if (found == files.end()) {
    files.push_back(std::make_unique<File>());
    files.back()->path = path;
    files.back()->number = static_cast<int>(files.size());
    files.back()->kept_by_host = host_keeps_blocks();
    found = files.end() - 1;
  }
  File& file = **found;
  // Another writer holds the file: read it only, and let it write.
  result.read_only = file.writer_open;
  file.writer_open = true;
  *slot = OpenFile{&file, 0, result.read_only};
  result.handle = first_file_handle + (slot - std::begin(open_files));
  return result;
}

WriteResult write_file(Handle handle, std::string_view bytes) {
  WriteResult result;
  OpenFile* open = open_file_of(handle);
  if (open == nullptr || open->read_only) {
    result.error = EBADF;
    return result;
  }
  File& file = *open->file;
  // A full medium takes what fits and refuses the rest: the file may grow
  // to what the other files leave of the space.
  const std::size_t others = space_used - file.size;
  const std::size_t limit = std::max(file.size, file_space() > others ? file_space() - others : 0);
  const std::size_t end = std::min(open->position + bytes.size(), limit);
  const std::size_t fits = end > open->position ? end - open->position : 0;
  if (end > file.size) resize(file, end);
  for (std::size_t done = 0; done < fits;) {
    const std::size_t at = open->position + done;
    const std::size_t n = std::min(fits - done, block_size - at % block_size);
    std::memcpy(block_in_memory(file, at / block_size) + at % block_size, bytes.data() + done, n);
    done += n;
  }
  open->position += fits;
  keep_blocks_behind(file, open->position);
  result.written = fits;
  if (fits < bytes.size()) result.error = ENOSPC;
  return result;
}

ReadResult read_file(Handle handle, char* buffer, std::size_t room) {
  OpenFile* open = open_file_of(handle);
  if (open == nullptr) return {0, EBADF, false};
  const File& file = *open->file;
  std::size_t count = 0;
  while (count < room && open->position < file.size) {
    const std::size_t at = open->position;
    const std::size_t n = std::min({room - count, block_size - at % block_size, file.size - at});
    const std::size_t index = at / block_size;
    if (file.blocks[index]) std::memcpy(buffer + count, file.blocks[index].get() + at % block_size, n);
    else host_read_kept_block(file.number, index, at % block_size, buffer + count, n);
    count += n;
    open->position += n;
  }
  return {count, 0, false};
}

ErrorCode cut_file(Handle handle, std::size_t before_position) {
  OpenFile* open = open_file_of(handle);
  if (open == nullptr || before_position > open->position) return EINVAL;
  if (open->read_only) return EBADF;
  open->position -= before_position;
  resize(*open->file, open->position);
  return 0;
}

ErrorCode cut_file_to(Handle handle, std::size_t size) {
  OpenFile* open = open_file_of(handle);
  if (open == nullptr) return EINVAL;
  if (open->read_only) return EBADF;
  if (open->file->size > size) resize(*open->file, size);
  open->position = std::min(open->position, size);
  return 0;
}

bool move_back(Handle handle, std::size_t bytes) {
  OpenFile* open = open_file_of(handle);
  if (open == nullptr || bytes > open->position) return false;
  open->position -= bytes;
  return true;
}

ErrorCode close_file(Handle handle) {
  OpenFile* open = open_file_of(handle);
  if (open == nullptr) return EBADF;
  if (!open->read_only) {
    open->file->writer_open = false;
    hand_over(*open->file);
  }
  *open = OpenFile{};
  return 0;
}

void hand_over_open_files() {
  for (const OpenFile& open : open_files) {
    if (open.file != nullptr && !open.read_only) hand_over(*open.file);
  }
}

}  // namespace platform::web
