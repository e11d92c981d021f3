// Whole runs of the program on large ranges, against a floor: a process that
// makes the same writes (one write per record, the same bytes) into a fresh
// file. The program makes one write per record by design, so the floor is
// the limit; the ratio program / floor is what counts (goals: 1.05 for kinds
// 4 and 8, 1.15 for kind 16). Peak memory is compared for a range of ten
// rows and one of two million: it must not grow with the range. A run that
// ends with a diagnostic and its traceback is compared with a run stopped at
// once by a zero step (goal: at most twice its wall time and peak memory).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  double seconds = 0;
  long peak_kib = 0;  // ru_maxrss of the child
};

// Runs `argv` (or `setup` alone, when there is none) in a process of its own
// with no controlling terminal, so the key wait ends at once, and measures it
// from its start to its end.
Outcome measure(const std::vector<std::string>& argv, const std::function<void()>& setup, int expected_status = 0) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = test::start_process(argv, [&] {
    setsid();
    setup();
  });
  const test::Ended ended = test::wait_process(pid);
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.peak_kib = ended.peak_kib;
  if (test::exit_status(ended.status) != expected_status) throw std::runtime_error("child failed");
  return o;
}

Outcome run_program(const fs::path& dir, const std::string& input, int expected_status = 0) {
  const fs::path in = dir / "answers";
  test::write_file(in, input);
  return measure({ULP_PROGRAM}, [&] {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int fd_in = open(in.c_str(), O_RDONLY);
    const int fd_null = open("/dev/null", O_WRONLY);
    dup2(fd_in, 0);
    dup2(fd_null, 1);
    dup2(fd_null, 2);
  }, expected_status);
}

// The records of a results file as the program writes them: one write per
// record, and the x1 part of a comparison line ("  x1 >x", left open) as a
// write of its own.
struct Records {
  std::string bytes;
  std::vector<std::size_t> ends;
};

Records split_records(const std::string& file) {
  Records r{file, {}};
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find("\r\n", at);
    end = end == std::string::npos ? file.size() : end + 2;
    if (file.compare(at, 5, "  x1 ") == 0 && end - at > 7) r.ends.push_back(at + 7);
    r.ends.push_back(end);
    at = end;
  }
  return r;
}

Outcome run_floor(const fs::path& file, const Records& records) {
  return measure({}, [&] {
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) _exit(1);
    std::size_t begin = 0;
    for (const std::size_t end : records.ends) {
      if (write(fd, records.bytes.data() + begin, end - begin) != static_cast<ssize_t>(end - begin)) _exit(1);
      begin = end;
    }
    close(fd);
    _exit(0);
  });
}

// One whole run of `kind` over `range`, three times each for the program and
// the floor, alternating; the best of each makes the ratio.
void WholeRun(benchmark::State& state, const std::string& kind, const std::string& range) {
  test::TempDir dir("ulp-bench-");
  const std::string input = kind + "\nb\n" + range + "\nn\n";
  const fs::path results = dir.path() / ("b-" + kind + ".rez");
  for (auto _ : state) {
    double best_program = 1e300, best_floor = 1e300;
    Records records;
    for (int round = 0; round < 3; ++round) {
      // Both write a fresh file: no run pays for cutting the file of the one before.
      if (round > 0) fs::remove(results);
      best_program = std::min(best_program, run_program(dir.path(), input).seconds);
      if (round == 0) records = split_records(test::read_file(results));
      fs::remove(dir.path() / "floor.rez");
      best_floor = std::min(best_floor, run_floor(dir.path() / "floor.rez", records).seconds);
    }
    state.SetIterationTime(best_program);
    state.counters["program_s"] = best_program;
    state.counters["floor_s"] = best_floor;
    state.counters["ratio"] = best_program / best_floor;
    state.counters["records"] = static_cast<double>(records.ends.size());
  }
}

// The peak of a run varies by a few pages from run to run (the C library's
// and the loader's own), so each length takes the lowest of three runs.
void PeakMemory(benchmark::State& state) {
  test::TempDir dir("ulp-bench-");
  const auto lowest_peak = [&](const std::string& input) {
    long lowest = -1;
    double seconds = 0;
    for (int round = 0; round < 3; ++round) {
      const Outcome o = run_program(dir.path(), input);
      if (lowest < 0 || o.peak_kib < lowest) lowest = o.peak_kib;
      seconds = o.seconds;
    }
    return std::pair{lowest, seconds};
  };
  for (auto _ : state) {
    // Ten rows and two million over the same span of values.
    const auto [short_peak, short_seconds] = lowest_peak("4\nm\n1 2000000 200000\nn\n");
    const auto [long_peak, long_seconds] = lowest_peak("4\nm\n1 2000000 1\nn\n");
    state.SetIterationTime(long_seconds);
    state.counters["peak_kib_10_rows"] = static_cast<double>(short_peak);
    state.counters["peak_kib_2M_rows"] = static_cast<double>(long_peak);
    state.counters["growth_kib"] = static_cast<double>(long_peak - short_peak);
  }
}

// The cost of a report: a run that ends at the range prompt with the end of
// its input (severe 24 and its traceback, which reads the debug information)
// against a run stopped there by a zero step. Each takes the best wall time
// and the lowest peak of ten runs, alternating.
void ReportCost(benchmark::State& state) {
  test::TempDir dir("ulp-bench-");
  for (auto _ : state) {
    double report_s = 1e300, stop_s = 1e300;
    long report_kib = -1, stop_kib = -1;
    for (int round = 0; round < 10; ++round) {
      const Outcome report = run_program(dir.path(), "4\nt\n", 24);
      const Outcome stop = run_program(dir.path(), "4\nt\n0 0 0\n");
      report_s = std::min(report_s, report.seconds);
      stop_s = std::min(stop_s, stop.seconds);
      if (report_kib < 0 || report.peak_kib < report_kib) report_kib = report.peak_kib;
      if (stop_kib < 0 || stop.peak_kib < stop_kib) stop_kib = stop.peak_kib;
    }
    state.SetIterationTime(report_s);
    state.counters["report_s"] = report_s;
    state.counters["zero_step_s"] = stop_s;
    state.counters["time_ratio"] = report_s / stop_s;
    state.counters["report_kib"] = static_cast<double>(report_kib);
    state.counters["zero_step_kib"] = static_cast<double>(stop_kib);
    state.counters["memory_ratio"] = static_cast<double>(report_kib) / static_cast<double>(stop_kib);
  }
}

}  // namespace

BENCHMARK(ReportCost)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeRun, kind4_million_rows, std::string("4"), std::string("1 1000000 1"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeRun, kind8_million_rows, std::string("8"), std::string("1 1000000 1"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeRun, kind16_near_one, std::string("16"),
                  std::string("1 1.00000000000000000000000000006 2e-34"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(WholeRun, kind16_near_1e-990, std::string("16"),
                  std::string("1e-990 1.00000000000000000000000000003e-990 1e-1024"))
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(PeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
