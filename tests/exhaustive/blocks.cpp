/*
 * Records which blocks of binary32 patterns have passed, so that a later run can skip them. The
 * file starts with a header naming the checker build, followed by one appended line per passed
 * block. On construction the file is read back only if its header names this same build; a header
 * from another build, or a fresh start, truncates it to a new header. The block order comes from
 * bit reversal, and the build identity from a hash of the running executable.
 */
#include "blocks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace exhaustive {
namespace {

constexpr const char* header = "binary32 exhaustive check, checker";

// "passed <block> <values> <finite> <short midpoints> <the 27-digit rule counts of each text>"
std::string block_line(std::uint32_t block, const Counts& c) {
  std::ostringstream line;
  line << "passed " << block << ' ' << c.values << ' ' << c.finite << ' ' << c.short_midpoints;
  for (const std::uint64_t n : c.by_27_digit_rule) line << ' ' << n;
  return line.str();
}

bool parse_block_line(const std::string& text, std::uint32_t& block, Counts& c) {
  std::istringstream line(text);
  std::string word;
  line >> word >> block >> c.values >> c.finite >> c.short_midpoints;
  for (std::uint64_t& n : c.by_27_digit_rule) line >> n;
  // A line cut short by an interruption fails here and is left out.
  return line && word == "passed" && block < block_count && line.peek() == EOF;
}

}  // namespace

std::uint32_t block_in_order(std::uint32_t k) {
  std::uint32_t reversed = 0;
  // Reverses the low 32 - block_bits bits of k: k = 0, 1, 2, 3 give block 0, then the block
  // halfway, a quarter and three quarters through, so any prefix of the order is spread evenly.
  for (int bit = 0; bit < 32 - block_bits; ++bit) reversed |= ((k >> bit) & 1u) << (31 - block_bits - bit);
  return reversed;
}

StateFile::StateFile(std::string path, std::string identity, bool fresh)
    : path_(std::move(path)), identity_(std::move(identity)) {
  std::ifstream in(path_);
  std::string first;
  if (!fresh && in && std::getline(in, first)) {
    if (first == std::string(header) + ' ' + identity_) {
      std::string text;
      std::uint32_t block = 0;
      Counts counts;
      while (std::getline(in, text)) {
        // A later line for the same block replaces an earlier one.
        if (parse_block_line(text, block, counts)) passed_[block] = counts;
      }
      return;
    }
    discarded_ = true;
  }
  begin();
}

void StateFile::begin() {
  std::ofstream out(path_, std::ios::trunc);
  out << header << ' ' << identity_ << '\n';
  if (!out.flush()) throw std::runtime_error("cannot write the state file " + path_);
}

void StateFile::record(std::uint32_t block, const Counts& counts) {
  passed_[block] = counts;
  // Each block adds one whole line, so an interruption can leave at most a partial last line,
  // which parse_block_line rejects.
  std::ofstream out(path_, std::ios::app);
  out << block_line(block, counts) << '\n';
  if (!out.flush()) throw std::runtime_error("cannot write the state file " + path_);
}

void StateFile::remove() { std::filesystem::remove(path_); }

std::string checker_identity() {
  std::ifstream exe("/proc/self/exe", std::ios::binary);
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  char chunk[1 << 16];
  // The read of the final, partial chunk fails, but gcount still holds its bytes; the loop ends
  // once gcount is zero.
  while (exe.read(chunk, sizeof chunk) || exe.gcount() > 0) {
    for (std::streamsize i = 0; i < exe.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ull;
    }
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace exhaustive
