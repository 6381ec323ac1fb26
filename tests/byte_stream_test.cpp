// The byte level under the console and the record files: a write that waits
// on a full pipe and is cut short by a signal that is not the keyboard's
// (a handler installed without SA_RESTART, as a program using the library
// may have) goes on where it stopped, and every byte arrives once, in order.
#include "byte_stream.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "keyboard_interrupt.hpp"

namespace {

std::atomic<int> signalsTaken{0};

void onSignal(int) { signalsTaken.fetch_add(1); }

// Whether the thread sleeps in write(2), as /proc tells.
bool waitsInWrite(pid_t thread) {
  std::string base = "/proc/self/task/" + std::to_string(thread);
  std::ifstream stat(base + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t end = line.rfind(')');
  if (end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'S') return false;
  std::ifstream syscall(base + "/syscall");
  long number = -1;
  syscall >> number;
  return number == SYS_write;
}

// Waits until the thread waits in write, or until done is set; true for
// the first.
bool waitUntilWriting(pid_t thread, const std::atomic<bool>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done.load()) {
    if (waitsInWrite(thread)) return true;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the writer neither waits in write nor ends";
      return false;
    }
    std::this_thread::yield();
  }
  return false;
}

// How the bytes go through the library.
enum class Way { writeAll, unbufferedPut, bufferedPut };

struct Row {
  const char* name;
  int signal;
  Way way;
};

constexpr Row ROWS[] = {
    {"SIGALRM, writeAll", SIGALRM, Way::writeAll},
    {"SIGCHLD, unbuffered stream", SIGCHLD, Way::unbufferedPut},
    {"SIGWINCH, buffered stream", SIGWINCH, Way::bufferedPut},
    {"SIGUSR2, writeAll", SIGUSR2, Way::writeAll},
    {"SIGALRM, buffered stream", SIGALRM, Way::bufferedPut},
};

// Puts bytes through the library the row's way; returns the final state
// and the bytes the system took.
recio::detail::StreamState writeThrough(Way way, int descriptor, const std::vector<char>& bytes,
                                        std::uint64_t& taken) {
  using namespace recio::detail;
  StreamState state;
  if (way == Way::writeAll) {
    taken = writeAll(descriptor, true, bytes.data(), bytes.size(), state);
    return state;
  }
  ByteStream stream;
  stream.handle = descriptor;
  static char buffer[16384];
  if (way == Way::bufferedPut) {
    stream.buffer = buffer;
    stream.capacity = sizeof buffer;
  }
  // In records of 1 to 300 bytes, as formatted writes hand them over.
  std::size_t at = 0;
  while (at < bytes.size() && stream.state.status == StreamStatus::ok) {
    std::size_t length = std::min<std::size_t>(1 + at % 300, bytes.size() - at);
    putBytes(stream, bytes.data() + at, length);
    at += length;
  }
  if (stream.state.status == StreamStatus::ok) writeOut(stream);
  taken = stream.taken;
  return stream.state;
}

TEST(WriteCutShortBySignal, GoesOnAndLosesNothing) {
  std::uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (const Row& row : ROWS) {
    SCOPED_TRACE(row.name);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting write returns early
    struct sigaction previous {};
    ASSERT_EQ(sigaction(row.signal, &action, &previous), 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);

    std::vector<char> bytes(1 << 20);
    for (char& byte : bytes) byte = static_cast<char>(random());
    std::atomic<pid_t> writerThread{0};
    std::atomic<bool> done{false};
    std::uint64_t taken = 0;
    recio::detail::StreamState state;
    pthread_t writerHandle{};
    std::thread writer([&] {
      writerHandle = pthread_self();
      writerThread.store(static_cast<pid_t>(::syscall(SYS_gettid)));
      state = writeThrough(row.way, ends[1], bytes, taken);
      done.store(true);
    });
    while (writerThread.load() == 0) std::this_thread::yield();

    // Each round: the writer waits on the full pipe and is cut short by the
    // signal, twice (once with part of its request written, once with none
    // of the next one); then the reader takes a piece of random size.
    std::vector<char> received;
    std::vector<char> piece(1 << 17);
    int signalsSent = 0;
    while (waitUntilWriting(writerThread.load(), done)) {
      for (int cut = 0; cut < 2 && waitUntilWriting(writerThread.load(), done); ++cut) {
        int before = signalsTaken.load();
        pthread_kill(writerHandle, row.signal);
        ++signalsSent;
        while (signalsTaken.load() == before && !done.load()) std::this_thread::yield();
      }
      std::size_t want = 1 + random() % piece.size();
      ssize_t got = read(ends[0], piece.data(), want);
      ASSERT_GT(got, 0);
      received.insert(received.end(), piece.begin(), piece.begin() + got);
    }
    writer.join();
    close(ends[1]);
    for (ssize_t got; (got = read(ends[0], piece.data(), piece.size())) > 0;) {
      received.insert(received.end(), piece.begin(), piece.begin() + got);
    }
    close(ends[0]);
    sigaction(row.signal, &previous, nullptr);

    EXPECT_GT(signalsSent, 2);
    EXPECT_EQ(state.status, recio::detail::StreamStatus::ok) << "error " << state.error;
    EXPECT_EQ(taken, bytes.size());
    EXPECT_TRUE(received == bytes) << received.size() << " bytes received of " << bytes.size();
  }
}

// The keyboard interrupt, by contrast, abandons the waiting write.
TEST(WriteCutShortBySignal, GivesWayToAPendingKeyboardInterrupt) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::vector<char> bytes(1 << 20, 'x');
  std::atomic<pid_t> writerThread{0};
  std::atomic<bool> done{false};
  recio::detail::StreamState state;
  std::size_t taken = 0;
  pthread_t writerHandle{};
  std::thread writer([&] {
    writerHandle = pthread_self();
    writerThread.store(static_cast<pid_t>(::syscall(SYS_gettid)));
    taken = recio::detail::writeAll(ends[1], true, bytes.data(), bytes.size(), state);
    done.store(true);
  });
  while (writerThread.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(waitUntilWriting(writerThread.load(), done));
  recio::detail::interruptPending.store(true);
  // The first signal may meet a write that has put part of its bytes (the
  // write returns their count); the next one meets a write that has put
  // none, and fails it.
  while (!done.load()) {
    if (waitUntilWriting(writerThread.load(), done)) pthread_kill(writerHandle, SIGALRM);
  }
  writer.join();
  recio::detail::interruptPending.store(false);
  close(ends[1]);
  close(ends[0]);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(state.status, recio::detail::StreamStatus::interrupted);
  EXPECT_LT(taken, bytes.size());
}

}  // namespace
