// make exhaustive: every binary32 bit pattern through the row and, for the
// finite ones, the reader (check.h), on every core, in blocks that an
// interrupted run does not check again (blocks.h).
//
//   binary32_exhaustive [--state FILE] [--threads N] [--blocks N] [--fresh] [--keep-going]
//
// --blocks N checks only the next N blocks of the order, an even spread over
// the patterns: a short run whose rate stands for the whole one.
//
// One progress line (values done, rate, time left); each of the first 20
// differences as it is found, with its bits, the check and both texts; a
// closing summary. Exit status 0 when every pattern passed, 1 when any
// differs, 2 when interrupted (run it again to go on), 3 on a usage error.
// The run stops at the 20th difference unless --keep-going.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "blocks.h"
#include "check.h"
#include "rt/fp_environment.h"

namespace {

using namespace exhaustive;
using Clock = std::chrono::steady_clock;

constexpr std::size_t print_limit = 20;
constexpr std::uint64_t chunk = 4096;  // values between two looks at the clock and the stop flag
constexpr std::uint64_t all_patterns = std::uint64_t{1} << 32;

std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int signal_number) {
  interrupted = true;
  std::signal(signal_number, SIG_DFL);  // a second one ends the run at once
}

struct Options {
  std::string state = "binary32-exhaustive.state";
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::uint32_t blocks = block_count;
  bool fresh = false;
  bool keep_going = false;
};

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fresh") {
      o.fresh = true;
    } else if (a == "--keep-going") {
      o.keep_going = true;
    } else if (a == "--state" && i + 1 < argc) {
      o.state = argv[++i];
    } else if (a == "--blocks" && i + 1 < argc) {
      o.blocks = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (a == "--threads" && i + 1 < argc) {
      o.threads = static_cast<unsigned>(std::stoul(argv[++i]));
      if (o.threads == 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// 4294967296 as "4,294,967,296".
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld s", s);
  }
  return text;
}

class Run {
 public:
  Run(const Options& options, StateFile& state)
      : options_(options), state_(state), tty_(isatty(1) != 0), values_before_(state.passed().size() * block_size) {
    for (std::uint32_t k = 0; k < block_count; ++k) {
      const std::uint32_t block = block_in_order(k);
      if (!state.passed().contains(block) && pending_.size() < options.blocks) pending_.push_back(block);
    }
  }

  int go();

 private:
  void work();
  bool check_block(std::uint32_t block, Checker& checker, Counts& counts);
  void finish_block(std::uint32_t block, const Counts& counts, bool whole);
  void report(const std::vector<Difference>& found);
  bool stopping() const { return stop_ || interrupted; }
  void show_progress();
  void clear_progress();
  Counts totals() const;
  bool all_checked() const { return totals().values == all_patterns; }
  void summary(double seconds, double cpu_seconds) const;

  const Options& options_;
  StateFile& state_;
  const bool tty_;
  const std::uint64_t values_before_;  // the blocks that passed in earlier sessions
  std::vector<std::uint32_t> pending_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::uint64_t> values_done_{0};  // this session
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> running_{0};
  std::mutex lock_;  // the output, the state file, the counts below
  std::size_t printed_ = 0;
  Counts unrecorded_;  // the blocks of this session that found a difference or were cut short
  Clock::time_point started_ = Clock::now();
};

int Run::go() {
  const std::clock_t cpu_start = std::clock();
  std::vector<std::thread> threads;
  running_ = options_.threads;
  for (unsigned i = 0; i < options_.threads; ++i) {
    threads.emplace_back([this] {
      work();
      --running_;
    });
  }
  std::size_t ticks = 0;
  while (running_ > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A terminal gets the line redrawn in place; a log a line a minute.
    if (tty_ || ++ticks % 120 == 0) show_progress();
  }
  for (std::thread& t : threads) t.join();
  clear_progress();
  const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  summary(seconds, static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
  if (totals().all_differences() != 0) return 1;
  if (interrupted) return 2;
  if (all_checked()) state_.remove();
  return 0;
}

void Run::work() {
  rt::set_fp_environment();  // the program's: round to nearest even, no flush to zero
  Checker checker;
  for (;;) {
    const std::size_t k = next_.fetch_add(1);
    if (k >= pending_.size() || stopping()) return;
    Counts counts;
    const bool whole = check_block(pending_[k], checker, counts);
    finish_block(pending_[k], counts, whole);
    if (!whole) return;
  }
}

// False when the run stopped before the block's end.
bool Run::check_block(std::uint32_t block, Checker& checker, Counts& counts) {
  const std::uint64_t first = std::uint64_t{block} << block_bits;
  std::vector<Difference> found;
  for (std::uint64_t start = first; start < first + block_size; start += chunk) {
    if (stopping()) return false;
    for (std::uint64_t bits = start; bits < start + chunk; ++bits) {
      checker.check(static_cast<std::uint32_t>(bits), counts, found, print_limit);
    }
    values_done_ += chunk;
    if (!found.empty()) report(found);
    found.clear();
  }
  return true;
}

// A block that passed whole is written down; what the others checked still
// counts in this session's summary.
void Run::finish_block(std::uint32_t block, const Counts& counts, bool whole) {
  std::lock_guard<std::mutex> hold(lock_);
  if (whole && counts.all_differences() == 0) {
    state_.record(block, counts);
  } else {
    unrecorded_ += counts;
  }
}

void Run::report(const std::vector<Difference>& found) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Difference& d : found) {
    if (printed_ == print_limit) break;
    clear_progress();
    std::printf("difference %zu: %s %s\n", ++printed_, hex_bits(d.bits).c_str(),
                check_names[static_cast<int>(d.check)]);
    if (!d.input.empty()) std::printf("  text read: %s\n", d.input.c_str());
    std::printf("  program: \"%s\"\n  oracle:  \"%s\"\n", d.program.c_str(), d.oracle.c_str());
  }
  std::fflush(stdout);
  if (printed_ == print_limit && !options_.keep_going) stop_ = true;
}

void Run::show_progress() {
  std::lock_guard<std::mutex> hold(lock_);
  const std::uint64_t session = values_done_.load();
  const std::uint64_t done = values_before_ + session;
  const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
  const double rate = seconds > 0 ? static_cast<double>(session) / seconds : 0;
  const std::uint64_t to_do = pending_.size() * block_size;  // this session's blocks
  const std::string left = rate > 0 && to_do > session ? duration(static_cast<double>(to_do - session) / rate) : "?";
  std::printf("%s%s of %s values (%.1f%%), %.2f M/s, %s left%s", tty_ ? "\r\033[K" : "", grouped(done).c_str(),
              grouped(all_patterns).c_str(), 100.0 * static_cast<double>(done) / static_cast<double>(all_patterns),
              rate / 1e6, left.c_str(), tty_ ? "" : "\n");
  std::fflush(stdout);
}

void Run::clear_progress() {
  if (tty_) std::printf("\r\033[K");
}

Counts Run::totals() const {
  Counts all = unrecorded_;
  for (const auto& [block, counts] : state_.passed()) all += counts;
  return all;
}

void Run::summary(double seconds, double cpu_seconds) const {
  const Counts all = totals();
  const std::uint64_t session = values_done_.load();
  const char* end = interrupted     ? "interrupted: run it again to go on"
                    : stop_           ? "stopped at the 20th difference"
                    : all_checked()   ? "done"
                                      : "the blocks asked for: run it again to go on";
  std::printf("binary32, every bit pattern: %s of %s checked (%s)\n", grouped(all.values).c_str(),
              grouped(all_patterns).c_str(), end);
  std::printf("  this session: %s values in %s on %u threads, %.2f M values/s; %.0f values per CPU second\n",
              grouped(session).c_str(), duration(seconds).c_str(), options_.threads,
              seconds > 0 ? static_cast<double>(session) / seconds / 1e6 : 0.0,
              cpu_seconds > 0 ? static_cast<double>(session) / cpu_seconds : 0.0);
  if (cpu_seconds > 0 && session > 0) {
    // What the whole run costs at this session's rate per CPU second, and
    // the time it takes on cores of this machine's speed that it has to itself.
    const double whole = cpu_seconds * static_cast<double>(all_patterns) / static_cast<double>(session);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("  at that rate all 2^32 values take %s of CPU: %s on %u cores of their own\n",
                duration(whole).c_str(), duration(whole / cores).c_str(), cores);
  }
  std::printf("  rows: %s (E, ULP(x), the row's record, the x1 and x2 comparisons, x2's field)\n",
              grouped(all.values).c_str());
  std::printf("  reads, for each of %s finite values: the shortest text, the midpoint to the next value,\n"
              "  one digit below and above it, and for the %s midpoints of more than 27 digits their first 27\n"
              "  rounded up; the midpoints of at most 27 digits (%s) read whole\n",
              grouped(all.finite).c_str(), grouped(all.finite - all.short_midpoints).c_str(),
              grouped(all.short_midpoints).c_str());
  const auto& rule = all.by_27_digit_rule;
  std::printf("  reads where the 27-digit rule gives another value than IEEE rounding of all the digits\n"
              "  (checked against the rule): midpoint %s, below %s, above %s\n",
              grouped(rule[1]).c_str(), grouped(rule[2]).c_str(), grouped(rule[3]).c_str());
  std::printf("  differences: %s\n", grouped(all.all_differences()).c_str());
  for (int i = 0; i < static_cast<int>(Check::count); ++i) {
    if (all.differences[i] != 0) std::printf("    %s: %s\n", check_names[i], grouped(all.differences[i]).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--state FILE] [--threads N] [--blocks N] [--fresh] [--keep-going]\n", argv[0]);
    return 3;
  }
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  StateFile state(options.state, checker_identity(), options.fresh);
  if (state.discarded_another_build()) {
    std::printf("%s was written by another build of the checker: starting afresh\n", options.state.c_str());
  } else if (!state.passed().empty()) {
    std::printf("resuming from %s: %s of %u blocks passed before\n", options.state.c_str(),
                grouped(state.passed().size()).c_str(), block_count);
  }
  Run run(options, state);
  return run.go();
}
