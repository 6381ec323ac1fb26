#include "recio/record_files.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "byte_stream.hpp"
#include "platform.hpp"
#include "recio/record.hpp"
#include "run_steps.hpp"

namespace recio {
namespace {

using detail::StreamStatus;

constexpr std::size_t CONNECTION_LIMIT = 16;
constexpr std::size_t FILE_NAME_LIMIT = 4096;
constexpr std::size_t FILE_BUFFER_SIZE = 16384;      // a disk file's buffer
constexpr std::size_t SMALL_FILE_BUFFER_SIZE = 128;  // the buffer when memory is short

enum class Action { read, readWrite };

// The byte level under a connection: a disk file is buffered, and its old
// content is cut off before its first record is written.
struct FileStream {
  detail::ByteStream bytes;
  std::unique_ptr<char[]> buffer;
  bool truncatePending = false;
};

class Connection final : public RecordDestination {
 public:
  std::span<char> recordBuffer() override { return {record.get(), RECORD_LIMIT}; }
  void writeRecord(const char* characters, std::size_t length, bool held) override;

  int number = -1;
  // The full path, made when the connection is.
  std::unique_ptr<char[]> fileName;
  Action action = Action::readWrite;
  bool open = false;
  std::unique_ptr<char[]> record;  // RECORD_LIMIT characters, made at the first write
  FileStream stream;
  // The file this connection holds, for telling it from the others' files
  // whatever their names; a device has none (both outputs may go to
  // /dev/null).
  bool identified = false;
  platform::FileIdentity identity;
};

// All file connections of the run, in the order they were made; the
// newest is the last.
Connection connectionTable[CONNECTION_LIMIT];
std::size_t connectionCount = 0;

// The text without its leading and trailing blanks: where it begins, and
// its length.
std::size_t trimBlanks(const char*& text) {
  while (*text == ' ') ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// Compares text, without its leading and trailing blanks, with a known
// value in lower case, without regard to the case of ASCII letters.
bool specifierIs(const char* text, const char* known) {
  std::size_t length = trimBlanks(text);
  if (length != std::strlen(known)) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != known[i]) return false;
  }
  return true;
}

// Copies text without its leading and trailing blanks; false when too long.
bool copyTrimmed(const char* text, char* out, std::size_t capacity) {
  std::size_t length = trimBlanks(text);
  if (length >= capacity) return false;
  std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}

// The environment redirect: a variable whose name equals the file's name
// without regard to letter case (platform::findEnvironment) names the file
// to use instead, its value taken as it is. The name is replaced in place.
void applyEnvironmentRedirect(char* name, std::size_t capacity) {
  const char* redirect = platform::findEnvironment(name);
  if (redirect == nullptr) return;
  if (std::strlen(redirect) >= capacity)
    raise(ErrorId::IO_09, platform::errorText(platform::NAME_TOO_LONG_ERROR));
  std::strcpy(name, redirect);
}

Connection* findConnection(int number) {
  for (std::size_t i = 0; i < connectionCount; ++i) {
    if (connectionTable[i].number == number) return &connectionTable[i];
  }
  return nullptr;
}

// Resolves the FILE text into conn.fileName: blanks trimmed, the
// environment redirect applied, then the full path. For an existing file
// it also decides the action.
void resolveFileName(Connection& conn, const char* file) {
  char name[FILE_NAME_LIMIT];
  if (!copyTrimmed(file, name, sizeof name))
    raise(ErrorId::IO_09, platform::errorText(platform::NAME_TOO_LONG_ERROR));
  applyEnvironmentRedirect(name, sizeof name);
  bool wildcard = std::strpbrk(name, "*?") != nullptr;
  bool exists = !wildcard && platform::fileExists(name);
  if (exists) {
    bool readOnly = false;
    if (int error = platform::fileIsReadOnly(name, readOnly))
      raise(ErrorId::IO_09, platform::errorText(error));
    conn.action = readOnly ? Action::read : Action::readWrite;
  }
  // A name whose full path would be longer than the system allows is
  // refused whether the file exists or not, so that every run in that
  // place ends the same way.
  char path[FILE_NAME_LIMIT];
  std::size_t capacity = std::min(platform::FULL_PATH_LIMIT + 1, sizeof path);
  if (int error = platform::fullPath(name, path, capacity))
    raise(ErrorId::IO_09, platform::errorText(error));
  std::size_t size = std::strlen(path) + 1;
  conn.fileName.reset(new (std::nothrow) char[size]);
  if (!conn.fileName) raise(ErrorId::MO_02);
  std::memcpy(conn.fileName.get(), path, size);
}

// The files behind the program's own standard input, output and error,
// identified at the first connection of the run (they do not change
// during it). A connection to one of them would put records among the
// console text, or replace the answers being read: the standard handles
// count as connections too. A closed handle, a terminal or another device
// has no identity here.
struct StandardFiles {
  bool known = false;
  bool identified[3] = {};
  platform::FileIdentity identity[3];
};
StandardFiles standardFiles;

bool isStandardFile(const platform::FileIdentity& identity) {
  if (!standardFiles.known) {
    standardFiles.known = true;
    const platform::Handle handles[] = {platform::standardInput(), platform::standardOutput(),
                                        platform::standardError()};
    for (std::size_t i = 0; i < 3; ++i) {
      standardFiles.identified[i] =
          platform::identifyStandardHandle(handles[i], standardFiles.identity[i]);
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (standardFiles.identified[i] && standardFiles.identity[i] == identity) return true;
  }
  return false;
}

// One file, one connection: a file that this run holds already, by an
// earlier connection or as a standard handle, is refused before anything
// is written to either (by identity, so also through a second name, a
// link, a mount, a redirect or /dev/stdout). Between runs the platform's
// hold on a file opened for writing does the same (platform::openFile).
void refuseFileThisRunHolds(Connection& conn, const platform::OpenFile& file) {
  if (!file.identified) return;  // a device: nothing to compare
  bool held = isStandardFile(file.identity);
  for (std::size_t i = 0; i + 1 < connectionCount && !held; ++i) {
    const Connection& other = connectionTable[i];
    held = other.open && other.identified && other.identity == file.identity;
  }
  if (held) {
    platform::closeFile(file.handle);
    raise(ErrorId::IO_09, platform::errorText(platform::ErrorKind::permissionDenied));
  }
  conn.identified = true;
  conn.identity = file.identity;
}

// Opens the file: as an existing file first, then, for reading and
// writing, created when missing. Nothing in the file is changed. Opened for
// reading and writing, the file is held for this connection by the
// platform (platform::openFile: a lock on Linux, the sharing mode on
// Windows), so that no other connection of any run can write it meanwhile;
// refuseFileThisRunHolds refuses what the hold lets through within the run.
void openStream(Connection& conn) {
  bool readWrite = conn.action == Action::readWrite;
  platform::OpenFile file;
  int error = platform::openFile(conn.fileName.get(), readWrite, false, file);
  if (error != 0 && readWrite) error = platform::openFile(conn.fileName.get(), true, true, file);
  if (error != 0) raise(ErrorId::IO_09, platform::errorText(error));

  FileStream& stream = conn.stream;
  stream.bytes.handle = file.handle;
  stream.bytes.mayWait = file.kind != platform::HandleKind::disk;
  refuseFileThisRunHolds(conn, file);
  if (file.kind == platform::HandleKind::disk) {
    std::size_t size = FILE_BUFFER_SIZE;
    stream.buffer.reset(new (std::nothrow) char[size]);
    if (!stream.buffer) {
      size = SMALL_FILE_BUFFER_SIZE;
      stream.buffer.reset(new (std::nothrow) char[size]);
    }
    if (!stream.buffer) {
      platform::closeFile(file.handle);
      raise(ErrorId::IO_09, "out of memory");
    }
    stream.bytes.buffer = stream.buffer.get();
    stream.bytes.capacity = size;
    stream.truncatePending = true;
  }
  conn.open = true;
}

}  // namespace

void connectFile(int number, const char* file, const char* status, const char* access,
                 const char* form) {
  if (number < 0 || number > 999 || !specifierIs(status, "unknown") ||
      !specifierIs(access, "sequential") || !specifierIs(form, "formatted")) {
    raise(ErrorId::IO_09, platform::errorText(platform::INVALID_ARGUMENT_ERROR));
  }
  if (findConnection(number) != nullptr)
    raise(ErrorId::IO_09, platform::errorText(platform::INVALID_ARGUMENT_ERROR));
  if (connectionCount == CONNECTION_LIMIT) raise(ErrorId::MO_02);
  Connection& conn = connectionTable[connectionCount++];
  conn.number = number;
  resolveFileName(conn, file);
  openStream(conn);
}

namespace {

Connection& writableConnection(int number) {
  Connection* conn = findConnection(number);
  if (conn == nullptr || !conn->open)
    raise(ErrorId::IO_09, platform::errorText(platform::INVALID_ARGUMENT_ERROR));
  if (conn->action == Action::read) raise(ErrorId::IO_30);
  return *conn;
}

}  // namespace

void requireWritable(int number) { writableConnection(number); }

RecordDestination& prepareWrite(int number) {
  Connection* conn = &writableConnection(number);
  if (!conn->record) {
    conn->record.reset(new (std::nothrow) char[RECORD_LIMIT]);
    if (!conn->record) raise(ErrorId::MO_02);
  }
  return *conn;
}

void Connection::writeRecord(const char* characters, std::size_t length, bool held) {
  detail::ByteStream& bytes = stream.bytes;
  bytes.state = {};
  bool first = stream.truncatePending;
  if (first) {
    // The file's first record: the old content is cut off before a byte of
    // the new is written, so that whatever fails, no old byte ever follows
    // a new one. A failed cut leaves the old content whole; a write that
    // fails part-way leaves a prefix of the new.
    stream.truncatePending = false;
    if (int error = platform::cutFile(bytes.handle)) {
      detail::raiseStreamFailure({StreamStatus::systemError, error});
    }
  }
  detail::putBytesInline(bytes, characters, length);
  if (!held && bytes.state.status == StreamStatus::ok) {
    detail::putBytesInline(bytes, detail::LINE_END, sizeof detail::LINE_END);
  }
  // The first record is written through at once: the file holds it, and
  // nothing old, from here on.
  if (first && bytes.state.status == StreamStatus::ok) detail::writeOut(bytes);
  if (bytes.state.status != StreamStatus::ok) detail::raiseStreamFailure(bytes.state);
}

bool detail::connectionsLeft() noexcept { return connectionCount > 0; }

void detail::completeNewestConnection() {
  Connection& conn = connectionTable[connectionCount - 1];
  // The connection leaves the table whether or not it can be completed.
  struct Leave {
    Connection& conn;
    ~Leave() {
      conn = Connection{};
      --connectionCount;
    }
  } leave{conn};
  if (!conn.open) return;
  detail::ByteStream& bytes = conn.stream.bytes;
  bytes.state = {};
  detail::writeOut(bytes);
  if (bytes.state.status != StreamStatus::ok) detail::raiseStreamFailure(bytes.state);
  if (int error = platform::closeFile(bytes.handle))
    raise(ErrorId::IO_09, platform::errorText(error));
}

}  // namespace recio
