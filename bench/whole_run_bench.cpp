// Whole runs: the complete ethylene session from a file, each program run as
// a process again and again. The programs take turns, round after round, the
// first of a round moving on by one each time, so that a change in the
// machine's load falls on all of them alike.
//
// Each program is compared like with like: the static zarev with the minimal
// C program linked statically, zarev_dynamic with it linked dynamically (the
// C library shared). The yardstick is the processor time of the child, user
// and system, as wait4 reports it: wall-clock time on a shared machine
// measures the other work as much as the run.
//
// Each row replays one program's runs: its time is their mean wall-clock
// time, median_ms their median, cpu_ms the median of the child's processor
// time (the CPU column is only the replay's), cpu_vs_like the median over
// the rounds of the run's processor time over its like's in the same round,
// total_vs_like the sum of its processor times over its like's sum, and
// page_faults the median count of pages the run touched (steady where times
// are not).
//
// Standard output goes to /dev/null, a character device, where zarev writes
// each piece of console text as it is finished (a console's rule), while
// the C program writes it in one go; with --console=log it goes to a log
// file in the run's directory, appended to, where both buffer it, as when a
// script keeps the session (zarev < answers >> session.log).
//
//   whole_run_bench [--rounds=N] [--console=null|log] [Google Benchmark flags]    (N = 500)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char ANSWERS[] = "6\n1\n1.339\n1.086\n117.6\n";

bool consoleToLog = false;  // standard output to a log file rather than /dev/null

struct Program {
  const char* name;
  const char* path;
  const char* like;                // the program compared with, by name
  std::vector<double> seconds;     // wall-clock time of each run
  std::vector<double> cpuSeconds;  // user and system time of each run
  std::vector<double> ratios;      // each run's processor time over its like's in the round
  std::vector<double> pageFaults;  // minor page faults of each run: the pages it touched
  double totalRatio = 1;
  long peakKiB = 0;
};

#ifdef ZAREV_DYNAMIC_PATH
std::vector<Program> programs = {
    {"zarev", ZAREV_PATH, "minimal_static", {}, {}, {}, {}},
    {"minimal_static", MINIMAL_STATIC_PATH, "minimal_static", {}, {}, {}, {}},
    {"zarev_dynamic", ZAREV_DYNAMIC_PATH, "minimal", {}, {}, {}, {}},
    {"minimal", MINIMAL_PATH, "minimal", {}, {}, {}, {}},
};
#else  // zarev itself is linked dynamically
std::vector<Program> programs = {
    {"zarev", ZAREV_PATH, "minimal", {}, {}, {}, {}},
    {"minimal_static", MINIMAL_STATIC_PATH, "minimal_static", {}, {}, {}, {}},
    {"minimal", MINIMAL_PATH, "minimal", {}, {}, {}, {}},
};
#endif

const Program& programNamed(const char* name) {
  for (const Program& program : programs) {
    if (std::strcmp(program.name, name) == 0) return program;
  }
  std::abort();
}

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs the program once in the directory with the answers on standard input
// and standard output on /dev/null or the log; records its wall-clock and
// processor time.
void runOnce(Program& program, const std::string& directory, const std::string& answers) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, answers.c_str(), O_RDONLY, 0);
  const std::string log = directory + "/console.log";
  if (consoleToLog) {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  char* const argv[] = {const_cast<char*>(program.path), nullptr};
  const double start = now();
  pid_t pid;
  if (posix_spawn(&pid, program.path, &actions, nullptr, argv, environ) != 0) std::abort();
  int status;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::abort();
  }
  program.seconds.push_back(now() - start);
  program.cpuSeconds.push_back(seconds(usage.ru_utime) + seconds(usage.ru_stime));
  program.pageFaults.push_back(static_cast<double>(usage.ru_minflt));
  posix_spawn_file_actions_destroy(&actions);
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void runRounds(int rounds) {
  char pattern[] = "/tmp/zarev-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  const std::string directory = pattern;
  const std::string answers = directory + "/answers.txt";
  FILE* file = std::fopen(answers.c_str(), "w");
  if (file == nullptr) std::abort();
  std::fputs(ANSWERS, file);
  std::fclose(file);

  const std::size_t count = programs.size();
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
    for (std::size_t turn = 0; turn < count; ++turn) {
      runOnce(programs[(static_cast<std::size_t>(round + 1) + turn) % count], directory, answers);
    }
    for (Program& program : programs) {
      if (round < 0) {
        program.seconds.clear();
        program.cpuSeconds.clear();
        program.pageFaults.clear();
      } else {
        program.ratios.push_back(program.cpuSeconds.back() /
                                 programNamed(program.like).cpuSeconds.back());
      }
    }
  }
  auto sum = [](const std::vector<double>& values) {
    double total = 0;
    for (double value : values) total += value;
    return total;
  };
  for (Program& program : programs) {
    program.totalRatio = sum(program.cpuSeconds) / sum(programNamed(program.like).cpuSeconds);
  }
  for (Program& program : programs) {
    program.peakKiB = peakResidentSet(program.path, directory, answers);
  }
  const std::string cleanup = "rm -rf " + directory;
  if (std::system(cleanup.c_str()) != 0) std::abort();
}

void wholeRun(benchmark::State& state, const Program* program) {
  std::size_t run = 0;
  for (auto _ : state) state.SetIterationTime(program->seconds[run++]);
  state.counters["median_ms"] = median(program->seconds) * 1e3;
  state.counters["cpu_ms"] = median(program->cpuSeconds) * 1e3;
  state.counters["cpu_vs_like"] = median(program->ratios);
  state.counters["total_vs_like"] = program->totalRatio;
  state.counters["page_faults"] = median(program->pageFaults);
  state.counters["peak_rss_MiB"] = static_cast<double>(program->peakKiB) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  // The counters as columns of the table, unless the command line says
  // otherwise.
  std::vector<char*> arguments(argv, argv + argc);
  char tabular[] = "--benchmark_counters_tabular=true";
  arguments.insert(arguments.begin() + 1, tabular);
  argc = static_cast<int>(arguments.size());
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  int rounds = 500;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0 && std::atoi(argv[i] + 9) > 0) {
      rounds = std::atoi(argv[i] + 9);
    } else if (std::strcmp(argv[i], "--console=log") == 0 ||
               std::strcmp(argv[i], "--console=null") == 0) {
      consoleToLog = std::strcmp(argv[i], "--console=log") == 0;
    } else {
      std::fprintf(stderr, "usage: %s [--rounds=N] [--console=null|log] [benchmark flags]\n",
                   argv[0]);
      return 2;
    }
  }
  runRounds(rounds);
  for (const Program& program : programs) {
    benchmark::RegisterBenchmark(("wholeRun/" + std::string(program.name)).c_str(), wholeRun,
                                 &program)
        ->Iterations(rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
