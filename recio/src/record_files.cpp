#include "recio/record_files.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "byte_stream.hpp"
#include "platform.hpp"
#include "run_status.hpp"

namespace recio {
namespace {

using detail::StreamState;
using detail::StreamStatus;

constexpr std::size_t CONNECTION_LIMIT = 16;
constexpr std::size_t FILE_NAME_LIMIT = 4096;
constexpr char LINE_END[] = {'\r', '\n'};

enum class Action { read, readWrite };

// The byte level under a connection.
struct FileStream {
  platform::Handle handle = platform::NO_HANDLE;
  bool truncatePending = false;
  bool buffered = false;
  std::unique_ptr<char[]> buffer;
  std::size_t bufferSize = 0;
  std::size_t pending = 0;         // bytes in the buffer not yet in the file
  std::uint64_t filePosition = 0;  // where the buffer's first byte belongs
  StreamState state;
};

class Connection final : public RecordDestination {
 public:
  std::span<char> recordBuffer() override { return {record.get(), RECL}; }
  void writeRecord(const char* characters, std::size_t length, bool held) override;

  int number = -1;
  // The full path, or a name that could not be resolved; made when the
  // connection is.
  std::unique_ptr<char[]> fileName;
  Action action = Action::readWrite;
  bool exists = false;
  bool open = false;
  std::unique_ptr<char[]> record;  // RECL characters, made at the first write
  FileStream stream;
};

// All file connections of the run, in the order they were made; the
// newest is the last.
Connection connectionTable[CONNECTION_LIMIT];
std::size_t connectionCount = 0;

[[noreturn]] void raiseSystemError(int error) {
  throw RuntimeError("IO-09", platform::errorText(error));
}

// Compares text, without its leading and trailing blanks, with a known
// value without regard to letter case.
bool specifierIs(const char* text, const char* known) {
  while (*text == ' ') ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length != std::strlen(known)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != known[i]) return false;
  }
  return true;
}

// Copies text without its leading and trailing blanks; false when too long.
bool copyTrimmed(const char* text, char* out, std::size_t capacity) {
  while (*text == ' ') ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length >= capacity) return false;
  std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}

// Writes bytes straight to the file, moving the file position past them.
void writeThrough(FileStream& stream, const char* bytes, std::size_t size) {
  stream.filePosition += detail::writeAll(stream.handle, bytes, size, stream.state);
}

void flushStream(FileStream& stream) {
  if (stream.pending == 0) return;
  writeThrough(stream, stream.buffer.get(), stream.pending);
  stream.pending = 0;  // bytes the system did not take are dropped
}

// Writes bytes to the stream; a failure is left in stream.state.
void putBytes(FileStream& stream, const char* bytes, std::size_t size) {
  if (!stream.buffered) {
    writeThrough(stream, bytes, size);
    return;
  }
  std::size_t room = stream.bufferSize - stream.pending;
  std::size_t take = size < room ? size : room;
  std::memcpy(stream.buffer.get() + stream.pending, bytes, take);
  stream.pending += take;
  bytes += take;
  size -= take;
  if (size == 0) return;
  flushStream(stream);
  if (stream.state.status != StreamStatus::ok) return;
  std::size_t whole = size - size % stream.bufferSize;
  if (whole > 0) {
    writeThrough(stream, bytes, whole);
    if (stream.state.status != StreamStatus::ok) return;
    bytes += whole;
    size -= whole;
  }
  std::memcpy(stream.buffer.get(), bytes, size);
  stream.pending = size;
}

Connection* findConnection(int number) {
  for (std::size_t i = 0; i < connectionCount; ++i) {
    if (connectionTable[i].number == number) return &connectionTable[i];
  }
  return nullptr;
}

// Resolves the FILE text into conn.fileName and decides exists and action.
void resolveFileName(Connection& conn, const char* file) {
  char name[FILE_NAME_LIMIT];
  if (!copyTrimmed(file, name, sizeof name)) raiseSystemError(platform::NAME_TOO_LONG_ERROR);
  if (const char* redirect = platform::findEnvironment(name)) {
    if (std::strlen(redirect) >= sizeof name) raiseSystemError(platform::NAME_TOO_LONG_ERROR);
    std::strcpy(name, redirect);
  }
  bool wildcard = std::strpbrk(name, "*?") != nullptr;
  conn.exists = !wildcard && platform::fileExists(name);
  int error = 0;
  if (conn.exists) {
    bool readOnly = platform::fileIsReadOnly(name, error);
    if (error != 0) raiseSystemError(error);
    conn.action = readOnly ? Action::read : Action::readWrite;
  }
  char path[FILE_NAME_LIMIT];
  std::size_t capacity = std::min(platform::FULL_PATH_LIMIT + 1, sizeof path);
  const char* resolved = path;
  if (!platform::fullPath(name, path, capacity, error)) {
    if (conn.exists) raiseSystemError(error);
    // A missing file whose full path cannot be formed is used as named.
    if (std::strlen(name) > platform::FULL_PATH_LIMIT) {
      raiseSystemError(platform::NAME_TOO_LONG_ERROR);
    }
    resolved = name;
  }
  std::size_t size = std::strlen(resolved) + 1;
  conn.fileName.reset(new (std::nothrow) char[size]);
  if (!conn.fileName) throw RuntimeError("MO-02");
  std::memcpy(conn.fileName.get(), resolved, size);
}

// Opens the file: as an existing file first, then, for reading and
// writing, created when missing. Nothing in the file is changed.
void openStream(Connection& conn) {
  bool readWrite = conn.action == Action::readWrite;
  int error = 0;
  platform::Handle handle = platform::openFile(conn.fileName.get(), readWrite, false, error);
  if (handle == platform::NO_HANDLE && readWrite) {
    handle = platform::openFile(conn.fileName.get(), true, true, error);
  }
  if (handle == platform::NO_HANDLE) raiseSystemError(error);

  FileStream& stream = conn.stream;
  stream.handle = handle;
  platform::HandleKind kind;
  if (!platform::queryHandleKind(handle, kind, error)) {
    platform::closeFile(handle, error);
    raiseSystemError(error);
  }
  if (kind == platform::HandleKind::disk) {
    stream.buffer.reset(new (std::nothrow) char[BLOCKSIZE]);
    stream.bufferSize = BLOCKSIZE;
    if (!stream.buffer) {
      stream.buffer.reset(new (std::nothrow) char[SMALL_BLOCKSIZE]);
      stream.bufferSize = SMALL_BLOCKSIZE;
    }
    if (!stream.buffer) {
      platform::closeFile(handle, error);
      throw RuntimeError("IO-09", "out of memory");
    }
    stream.buffered = true;
    stream.truncatePending = true;
  }
  conn.open = true;
}

}  // namespace

void connectFile(int number, const char* file, const char* status, const char* access,
                 const char* form) {
  if (number < 0 || number > 999 || !specifierIs(status, "unknown") ||
      !specifierIs(access, "sequential") || !specifierIs(form, "formatted")) {
    raiseSystemError(platform::INVALID_ARGUMENT_ERROR);
  }
  if (findConnection(number) != nullptr) raiseSystemError(platform::INVALID_ARGUMENT_ERROR);
  if (connectionCount == CONNECTION_LIMIT) throw RuntimeError("MO-02");
  Connection& conn = connectionTable[connectionCount++];
  conn.number = number;
  resolveFileName(conn, file);
  openStream(conn);
}

RecordDestination& prepareWrite(int number) {
  Connection* conn = findConnection(number);
  if (conn == nullptr || !conn->open) raiseSystemError(platform::INVALID_ARGUMENT_ERROR);
  if (conn->action == Action::read) throw RuntimeError("IO-30");
  if (!conn->record) {
    conn->record.reset(new (std::nothrow) char[RECL]);
    if (!conn->record) throw RuntimeError("MO-02");
  }
  return *conn;
}

void Connection::writeRecord(const char* characters, std::size_t length, bool held) {
  stream.state = {};
  if (length > 0) putBytes(stream, characters, length);
  if (!held && stream.state.status == StreamStatus::ok) {
    putBytes(stream, LINE_END, sizeof LINE_END);
  }
  if (stream.truncatePending) {
    // The file's first record: cut off everything the file held beyond it.
    if (stream.state.status == StreamStatus::ok) flushStream(stream);
    int error = 0;
    if (stream.state.status == StreamStatus::ok &&
        !platform::truncateFile(stream.handle, stream.filePosition, error)) {
      stream.state = {StreamStatus::systemError, error};
    }
    stream.truncatePending = false;
  }
  if (stream.state.status != StreamStatus::ok) detail::raiseStreamFailure(stream.state);
}

void completeConnections(void (*onFailure)(const RuntimeError&)) {
  while (connectionCount > 0) {
    Connection& conn = connectionTable[connectionCount - 1];
    try {
      if (conn.open) {
        FileStream& stream = conn.stream;
        stream.state = {};
        flushStream(stream);
        if (stream.state.status != StreamStatus::ok) detail::raiseStreamFailure(stream.state);
        int error = 0;
        if (!platform::closeFile(stream.handle, error)) raiseSystemError(error);
      }
    } catch (const RuntimeError& failure) {
      onFailure(failure);
    } catch (const detail::OperationInterrupted&) {
      onFailure(RuntimeError("KO-05"));  // a waiting write gave way to Ctrl-C
    }
    conn = Connection{};  // the handled connection leaves the table
    --connectionCount;
  }
}

}  // namespace recio
