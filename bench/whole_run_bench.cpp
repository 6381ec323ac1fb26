// Whole runs: the complete ethylene session piped into the program, run as
// a process again and again, against a minimal program that writes the same
// bytes. Reports time per run and the peak resident memory of the children.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

const char ANSWERS[] = "6\n1\n1.339\n1.086\n117.6\n";

std::string workDirectory() {
  char pattern[] = "/tmp/zarev-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  return made;
}

// Runs argv once in directory with the answers on standard input and
// standard output on /dev/null.
void runOnce(char* const argv[], const std::string& directory, const std::string& answers) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, answers.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::abort();
  }
}

// A child spawned from here starts out sharing this process's memory, which
// its peak would count; peak_rss forks it from a small process instead.
long peakResidentSet(const char* program, const std::string& directory,
                     const std::string& answers) {
  std::string command =
      "cd " + directory + " && " PEAK_RSS_PATH " " + program + " <" + answers + " 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  long peak = 0;
  if (pipe == nullptr || std::fscanf(pipe, "%ld", &peak) != 1 || pclose(pipe) != 0) std::abort();
  return peak;
}

void wholeRun(benchmark::State& state, const char* program) {
  const std::string directory = workDirectory();
  const std::string answers = directory + "/answers.txt";
  FILE* file = std::fopen(answers.c_str(), "w");
  std::fputs(ANSWERS, file);
  std::fclose(file);
  char* const direct[] = {const_cast<char*>(program), nullptr};
  for (auto _ : state) runOnce(direct, directory, answers);
  state.counters["peak_rss_KiB"] =
      static_cast<double>(peakResidentSet(program, directory, answers));
  std::string cleanup = "rm -rf " + directory;
  if (std::system(cleanup.c_str()) != 0) std::abort();
}

}  // namespace

BENCHMARK_CAPTURE(wholeRun, zarev, ZAREV_PATH)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, minimal, MINIMAL_PATH)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
