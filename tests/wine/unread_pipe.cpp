// unread_pipe.exe PROGRAM: runs the Windows program PROGRAM at this
// console with its standard output on a pipe of Windows' own that nobody
// reads, so that its first write to it waits. Says "[the write waits]" on
// standard error once the pipe holds the bytes of a waiting write, and,
// after the program has ended, "[pipe: N bytes]" for what the pipe holds
// then. Exits with the program's exit status. Ctrl-C leaves it running:
// the program alone decides what the key does to it. For the tests under
// Wine (tests/wine_console_test.py).
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

BOOL WINAPI keepRunning(DWORD) { return TRUE; }

void say(const char* text) {
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &put,
            nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 120;
  SetConsoleCtrlHandler(keepRunning, TRUE);  // not inherited, unlike an ignore
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 1)) return 121;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = writeEnd;
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  char commandLine[MAX_PATH + 3];
  std::snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
  PROCESS_INFORMATION program;
  if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &program)) {
    return 122;
  }
  CloseHandle(writeEnd);
  // The bytes of a write that waits are in the pipe, not yet read.
  DWORD held = 0;
  while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &held, nullptr) && held == 0 &&
         WaitForSingleObject(program.hProcess, 1) == WAIT_TIMEOUT) {
  }
  if (held > 0) say("[the write waits]\r\n");
  WaitForSingleObject(program.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(program.hProcess, &status);
  static char taken[1 << 16];
  DWORD total = 0;
  DWORD got = 0;
  while (ReadFile(readEnd, taken, sizeof taken, &got, nullptr) && got > 0) total += got;
  char line[64];
  std::snprintf(line, sizeof line, "[pipe: %lu bytes]\r\n", static_cast<unsigned long>(total));
  say(line);
  return static_cast<int>(status);
}
