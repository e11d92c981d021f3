// Record output against its floor: one write() of the finished record.
// Each statement of the table (a row, the comparison line, the empty
// list-directed record) is timed writing to /dev/null and to a disk file,
// next to a bare write() of the same bytes; the counter "allocations" is the
// number of heap allocations per statement (it must be 0).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "support/temp_dir.h"

#include "io/statements.h"
#include "io/unit.h"
#include "tabulation/kinds.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// The counting operator new hands out malloc memory that the matching
// operator delete frees; gcc cannot see that they pair up.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr std::int32_t bench_unit = 1;

enum class Target { null_device, disk_file };

int open_target(Target target) {
  if (target == Target::null_device) return open("/dev/null", O_WRONLY);
  char pattern[] = "/tmp/record-bench-XXXXXX";
  const int fd = mkstemp(pattern);
  unlink(pattern);
  return fd;
}

// Keeps a disk file small: back to its start now and then (outside the timing).
void rewind_now_and_then(benchmark::State& state, int fd, Target target) {
  if (target == Target::disk_file && state.iterations() % 65536 == 0) {
    state.PauseTiming();
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) state.SkipWithError("rewind");
    state.ResumeTiming();
  }
}

void report_allocations(benchmark::State& state, long before) {
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_RowKind4(benchmark::State& state) {
  const auto target = static_cast<Target>(state.range(0));
  const int fd = open_target(target);
  io::connect_unit(bench_unit, "bench", fd, false);
  static const auto row = format::FormatProgram::parse(TABLE_FORMAT_TEXT::ROW(KIND_DESCRIPTION<float>::LAYOUT));
  std::int32_t w = 1;
  float x = 1.0f;
  io::WriteStatement(bench_unit, row, {[&] { return w; }}) << x << 0 << 1.1920929e-07f;  // warm-up
  const long before = allocations.load();
  for (auto _ : state) {
    io::WriteStatement(bench_unit, row, {[&] { return w; }}) << x << 0 << 1.1920929e-07f;
    x += 1.0f;
    rewind_now_and_then(state, fd, target);
  }
  report_allocations(state, before);
  io::close_units();
}
BENCHMARK(BM_RowKind4)->Arg(0)->Arg(1)->ArgNames({"disk"});

void BM_ComparisonLine(benchmark::State& state) {
  const auto target = static_cast<Target>(state.range(0));
  const int fd = open_target(target);
  io::connect_unit(bench_unit, "bench", fd, false);
  static const auto first = format::FormatProgram::parse("(t3,a, \\)");
  const long before = allocations.load();
  for (auto _ : state) {
    io::WriteStatement(bench_unit, first) << "x1 >x";
    io::write_list(bench_unit, {";  x2 =x"});
    io::write_list(bench_unit, {});
    rewind_now_and_then(state, fd, target);
  }
  report_allocations(state, before);
  io::close_units();
}
BENCHMARK(BM_ComparisonLine)->Arg(0)->Arg(1)->ArgNames({"disk"});

// The bytes of a row of kind 4 (x = 1), as the row statement writes them
// after the empty record of its leading "/".
std::string row_record() {
  const test::TempDir dir("ulp-bench-");
  const int fd = open((dir.path() / "row").c_str(), O_RDWR | O_CREAT, 0600);
  io::connect_unit(bench_unit, "row", fd, false);
  static const auto row = format::FormatProgram::parse(TABLE_FORMAT_TEXT::ROW(KIND_DESCRIPTION<float>::LAYOUT));
  const std::int32_t w = 1;
  io::WriteStatement(bench_unit, row, {[&] { return w; }}) << 1.0f << 0 << 1.1920929e-07f;
  io::close_units();
  return dir.read("row").substr(2);
}

// The floor of a row: its two records (the empty one of its leading "/" and
// the row) in one write() each.
void BM_BareRowWrites(benchmark::State& state) {
  const auto target = static_cast<Target>(state.range(0));
  const int fd = open_target(target);
  const std::string record = row_record();
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(fd, "\r\n", 2));
    benchmark::DoNotOptimize(write(fd, record.data(), record.size()));
    rewind_now_and_then(state, fd, target);
  }
  close(fd);
}
BENCHMARK(BM_BareRowWrites)->Arg(0)->Arg(1)->ArgNames({"disk"});

}  // namespace

BENCHMARK_MAIN();
