/* The least a program can do to produce zarev's results for the ethylene
   example: read the answers, write the console text and the two files with
   one system call each. The whole-run benchmark measures zarev against it. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

/* The prompts end without a final line end. Each write sends sizeof minus 1 bytes, which leaves
   out the terminating NUL. */
static const char CONSOLE[] =
    "\r\n*** Program Zarev (pirKel NON-SPIN version)\r\n"
    "*** for A2B4 type molecule (e. g. C2H4)\r\n"
    "\r\n   Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ? "
    "\r\n   Input Atomic Number(Z) (1 < Z < 94) of Terminal Atom B, Z = ? "
    "\r\n   Input Distance(angstrom), A - A = ? "
    "\r\n   Input Distance(angstrom), A - B = ? "
    "\r\n   Input Angle(degree)( 0 deg.< Angle < 180 deg.), B-A-B = ? ";

static const char ZAREVN_OUT[] =
    "    8\r\n"
    "    1    1    1    1    1    1    1    1\r\n"
    "    1    1    1    1    1    1    1    1\r\n"
    "    0.0000000000D+00    0.0000000000D+00    0.1265171693D+01    1\r\n"
    "    0.0000000000D+00    0.0000000000D+00   -0.1265171693D+01    1\r\n"
    "    0.0000000000D+00    0.1755415052D+01    0.2328288769D+01    2\r\n"
    "    0.0000000000D+00   -0.1755415052D+01    0.2328288769D+01    2\r\n"
    "    0.0000000000D+00    0.1755415052D+01   -0.2328288769D+01    2\r\n"
    "    0.0000000000D+00   -0.1755415052D+01   -0.2328288769D+01    2\r\n";

static const char F01[] =
    "| Z ||NEQ||   X    ||   Y    ||   Z    |\r\n"
    "    6    1   0.00000   0.00000   0.66950\r\n"
    "    6    1   0.00000   0.00000  -0.66950\r\n"
    "    1    2   0.00000   0.92893   1.23208\r\n"
    "    1    2   0.00000  -0.92893   1.23208\r\n"
    "    1    2   0.00000   0.92893  -1.23208\r\n"
    "    1    2   0.00000  -0.92893  -1.23208\r\n"
    "---------------------------------------------\r\n"
    "|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1\r\n"
    "---------------------------------------------\r\n"
    "    0     Unit     (0:angstrom  1:atomic)\r\n"
    "    0     Spin     (0:non-spin  1:spin  )\r\n"
    "    0     M.P.     (0:No        1:Yes   )\r\n"
    "20000     Sample Point ( <100000, =0 autoset )\r\n";

/* Returns 0 on success and 1 if open fails, the write is short or close fails. Once open succeeds,
   close is called even after a failed write, so the descriptor is always released. Mode 0666 is
   reduced by the umask. */
static int writeFile(const char* name, const char* bytes, size_t size) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return 1;
  int failed = write(fd, bytes, size) != (ssize_t)size;
  return close(fd) != 0 || failed;
}

int main(void) {
  char answers[1024];
  /* Reads standard input to end of file, or until a read error, so all of the piped answers are
     consumed; their contents are ignored. */
  while (read(0, answers, sizeof answers) > 0) {
  }
  /* The failures are ORed together, so the exit status is nonzero if any of the three writes
     failed, and each write is attempted regardless of earlier failures. */
  int failed = writeFile("zarevn.out", ZAREVN_OUT, sizeof ZAREVN_OUT - 1);
  failed |= writeFile("f01", F01, sizeof F01 - 1);
  failed |= write(1, CONSOLE, sizeof CONSOLE - 1) != (ssize_t)(sizeof CONSOLE - 1);
  return failed;
}
