/*
 * Measures how long a process tree has had the chance to run, by sampling /proc. Each look gathers
 * the threads of the leader and, recursively through each thread's children file, of every
 * descendant. For each thread it records whether it is runnable and its run time. elapsed() adds
 * the wall time since the previous look unless some thread was ready at both looks yet ran no more
 * in between, meaning it was kept off the processors. The constructor takes the first look, so
 * counting starts at construction.
 */
#include "support/program_clock.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace test {

namespace {

// Only names that parse wholly as decimal numbers are kept, which skips "." and "..". A directory
// that cannot be opened gives none.
std::vector<pid_t> numbered_entries(const std::string& directory) {
  std::vector<pid_t> numbers;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return numbers;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0') numbers.push_back(static_cast<pid_t>(number));
  }
  closedir(dir);
  return numbers;
}

// `pid` and its descendants, each with its threads.
void add_process(pid_t pid, std::vector<std::string>& threads) {
  const std::string process = "/proc/" + std::to_string(pid);
  for (const pid_t tid : numbered_entries(process + "/task")) {
    const std::string task = process + "/task/" + std::to_string(tid);
    threads.push_back(task);
    std::ifstream children(task + "/children");
    for (pid_t child; children >> child;) add_process(child, threads);
  }
}

}  // namespace

ProgramClock::ProgramClock(pid_t leader)
    : leader_(leader), last_look_(std::chrono::steady_clock::now()), threads_(look()) {}

std::map<pid_t, ProgramClock::Thread> ProgramClock::look() const {
  std::map<pid_t, Thread> found;
  if (leader_ <= 0) return found;
  std::vector<std::string> tasks;
  add_process(leader_, tasks);
  for (const std::string& task : tasks) {
    const std::string stat = read_first_line(task + "/stat");
    // The name in parentheses may itself hold ')' or spaces, so the state letter is read two
    // characters past the last ')'. A line too short to hold it is skipped.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) continue;
    Thread thread;
    thread.ready = stat[name_end + 2] == 'R';
    unsigned long long ran = 0;
    // When schedstat cannot be read, ran stays 0.
    std::sscanf(read_first_line(task + "/schedstat").c_str(), "%llu", &ran);
    thread.ran_ns = ran;
    found[static_cast<pid_t>(std::stol(task.substr(task.rfind('/') + 1)))] = thread;
  }
  return found;
}

std::chrono::nanoseconds ProgramClock::elapsed() {
  const auto now = std::chrono::steady_clock::now();
  // A look reads a few files per thread: one every few milliseconds will do.
  if (now - last_look_ < std::chrono::milliseconds(20)) return counted_;
  std::map<pid_t, Thread> threads = look();
  bool kept_off = false;
  for (const auto& [tid, thread] : threads) {
    const auto before = threads_.find(tid);
    // Example: a thread that is ready at both looks with ran_ns 500 each time marks the interval,
    // so those 25 ms are not counted. A thread that is new since the last look cannot mark it.
    kept_off |= thread.ready && before != threads_.end() && before->second.ready &&
                before->second.ran_ns == thread.ran_ns;
  }
  // last_look_ advances either way, so an interval that was kept off is dropped, not deferred.
  if (!kept_off) counted_ += now - last_look_;
  last_look_ = now;
  threads_ = std::move(threads);
  return counted_;
}

}  // namespace test
