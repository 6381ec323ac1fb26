#include "output_files.hpp"

#include "recio/recio.hpp"

namespace zarev {
namespace {

using recio::FormatDescription;
using recio::parseFormat;

// "zarevn.out": three fixed header lines, then the atoms. The later
// calculation reads the header as it stands; this program never changes
// it, and its 8 and eight 1s count nothing of the molecule here (six
// atoms, two classes): they are fixed text, not computed values.
constexpr FormatDescription ZAREVN_HEADER_FIRST = parseFormat("('    8')");
constexpr FormatDescription ZAREVN_HEADER_SECOND_AND_THIRD =
    parseFormat("('    1    1    1    1    1    1    1    1')");
constexpr FormatDescription ZAREVN_ATOM = parseFormat("(3D20.10,I5)");

// "f01"
constexpr FormatDescription F01_HEADER =
    parseFormat("('| Z ||NEQ||   X    ||   Y    ||   Z    |')");
constexpr FormatDescription F01_ATOM = parseFormat("(2X,I3,1X,I4,3(F10.5))");
constexpr FormatDescription F01_RULE =
    parseFormat("('---------------------------------------------')");
constexpr FormatDescription F01_TEMPLATE_HEADER =
    parseFormat("('|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1')");
constexpr FormatDescription F01_TEMPLATE_SETTINGS[] = {
    parseFormat("('    0     Unit     (0:angstrom  1:atomic)')"),
    parseFormat("('    0     Spin     (0:non-spin  1:spin  )')"),
    parseFormat("('    0     M.P.     (0:No        1:Yes   )')"),
    parseFormat("('20000     Sample Point ( <100000, =0 autoset )')"),
};

}  // namespace

// zarevn.out and f01 connect as the program always did: one that may only
// be read (it existed read-only) connects for reading, and its first write,
// after the dialogue, is "IO-30".
void connectRecordFile(int number, const char* name) {
  recio::runOperation(
      [&] { recio::connectFile(number, name, "unknown", "sequential", "formatted"); });
}

// A file an option names is written later too, but one that may only be
// read ends the run here, before the first question: the user asked for
// it, and the answers are not typed in vain.
void connectOptionFile(int number, const char* name) {
  recio::runOperation([&] {
    recio::connectFile(number, name, "unknown", "sequential", "formatted");
    recio::requireWritable(number);
  });
}

void writeLine(int connection, const FormatDescription& format) {
  recio::runOperation([&] { recio::writeFormatted(recio::prepareWrite(connection), format, {}); });
}

// An environment variable named like a file (F01=geometry.txt, in any
// letter case) writes that file under the other name: connectFile looks
// the name up.
void connectOutputFiles() {
  connectRecordFile(ZAREVN_OUT, "zarevn.out");
  connectRecordFile(F01, "f01");
}

void writeOutputFiles(const AtomTable& table) {
  writeLine(ZAREVN_OUT, ZAREVN_HEADER_FIRST);
  writeLine(ZAREVN_OUT, ZAREVN_HEADER_SECOND_AND_THIRD);
  writeLine(ZAREVN_OUT, ZAREVN_HEADER_SECOND_AND_THIRD);
  for (const AtomRow& atom : table) {
    writeLine<ZAREVN_ATOM>(ZAREVN_OUT, atom.bohr.x, atom.bohr.y, atom.bohr.z, atom.neq);
  }

  writeLine(F01, F01_HEADER);
  for (const AtomRow& atom : table) {
    writeLine<F01_ATOM>(F01, atom.atomicNumber, atom.neq, atom.angstrom.x, atom.angstrom.y,
                        atom.angstrom.z);
  }
  writeLine(F01, F01_RULE);
  writeLine(F01, F01_TEMPLATE_HEADER);
  writeLine(F01, F01_RULE);
  for (const FormatDescription& setting : F01_TEMPLATE_SETTINGS) writeLine(F01, setting);
}

}  // namespace zarev
