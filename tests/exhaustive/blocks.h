// The 2^32 bit patterns in 4096 blocks of 2^20, the order they are checked
// in, and the state file that lets an interrupted run go on where it stopped.
//
// The order spreads the first blocks over the whole range (the block number
// with its 12 bits reversed: 0, 2048, 1024, 3072, ...), so that within a
// minute every sign and every stretch of exponents has been met: a fault in
// any of them shows early, not after the half hour of a whole run.
//
// The state file holds the identity of the checker that wrote it, then one
// line per block that passed, with its counts. A block that found a
// difference, or was cut short, is not written down and is checked again. A
// file that another build of the checker wrote (the program or the checks
// have changed since) does not count: the run starts afresh.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "check.h"

namespace exhaustive {

inline constexpr int block_bits = 20;
inline constexpr std::uint32_t block_count = 1u << (32 - block_bits);
inline constexpr std::uint64_t block_size = std::uint64_t{1} << block_bits;

// The k-th block to check (k < block_count).
std::uint32_t block_in_order(std::uint32_t k);

class StateFile {
 public:
  // Reads `path` when it was written by the checker `identity`; with `fresh`,
  // or when it was not, begins a new one.
  StateFile(std::string path, std::string identity, bool fresh);

  const std::map<std::uint32_t, Counts>& passed() const { return passed_; }
  bool discarded_another_build() const { return discarded_; }
  // Writes down a block that passed (a line, flushed at once).
  void record(std::uint32_t block, const Counts& counts);
  // The run is complete: the file goes, and the next run starts afresh.
  void remove();

 private:
  void begin();

  std::string path_;
  std::string identity_;
  std::map<std::uint32_t, Counts> passed_;
  bool discarded_ = false;
};

// An identity of the running checker: a hash of its own executable, which
// holds the program's code that it checks.
std::string checker_identity();

}  // namespace exhaustive
