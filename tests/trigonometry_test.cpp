// sine and cosine bit for bit against the correctly rounded values that
// trigonometry_oracle.py works out in decimal arithmetic, with no maths
// library on either side; the arctangent, built on them, within two units
// in the last place of the maths library's atan2.
#include "trigonometry.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry.hpp"

namespace zarev {
namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }
double doubleOf(std::uint64_t bits) { return std::bit_cast<double>(bits); }

std::string hex(std::uint64_t bits) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// The output of a command, and whether it exited with status 0.
bool runCommand(const std::string& command, std::string& output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  return pclose(pipe) == 0;
}

struct Rounded {
  std::uint64_t sine;
  std::uint64_t cosine;
};

// The oracle's sine and cosine for each argument, by bit pattern.
std::map<std::uint64_t, Rounded> oracle(const std::vector<std::uint64_t>& arguments) {
  char path[] = "/tmp/trigonometry_test_XXXXXX";
  const int descriptor = mkstemp(path);
  EXPECT_GE(descriptor, 0);
  close(descriptor);
  {
    std::ofstream file(path);
    for (std::uint64_t bits : arguments) file << hex(bits) << '\n';
  }
  std::string output;
  const bool ran = runCommand(
      std::string(ZAREV_PYTHON) + " " ZAREV_SOURCE_DIR "/tests/trigonometry_oracle.py < " + path,
      output);
  std::remove(path);
  EXPECT_TRUE(ran);
  std::map<std::uint64_t, Rounded> results;
  std::istringstream lines(output);
  std::string x, s, c;
  while (lines >> x >> s >> c) {
    results[std::stoull(x, nullptr, 16)] = {std::stoull(s, nullptr, 16),
                                            std::stoull(c, nullptr, 16)};
  }
  EXPECT_EQ(results.size(), std::set<std::uint64_t>(arguments.begin(), arguments.end()).size());
  return results;
}

// Every argument's sine and cosine against the oracle's; the first few
// mismatches are shown.
void expectCorrectlyRounded(const std::vector<std::uint64_t>& arguments) {
  const std::map<std::uint64_t, Rounded> expected = oracle(arguments);
  int wrong = 0;
  for (const auto& [bits, rounded] : expected) {
    const double x = doubleOf(bits);
    const std::uint64_t sine = bitsOf(zarev::sine(x));
    const std::uint64_t cosine = bitsOf(zarev::cosine(x));
    if (sine == rounded.sine && cosine == rounded.cosine) continue;
    if (++wrong <= 10) {
      ADD_FAILURE() << "x " << hex(bits) << " (" << x << "): sine " << hex(sine) << " expected "
                    << hex(rounded.sine) << ", cosine " << hex(cosine) << " expected "
                    << hex(rounded.cosine);
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << expected.size() << " arguments";
}

TEST(SineAndCosine, HardArgumentsAreCorrectlyRounded) {
  const double largestAngle = doubleOf(bitsOf(180.0) - 1);
  std::vector<std::uint64_t> arguments = {
      // Zeros, subnormals, the smallest normal, and around the limits
      // below which sin x = x and cos x = 1.
      0x0000000000000000, 0x8000000000000000, 0x0000000000000001, 0x800FFFFFFFFFFFFF,
      0x0010000000000000, bitsOf(0x1p-30), bitsOf(0x1p-26), bitsOf(0x1p-26) - 1, bitsOf(0x1p-27),
      bitsOf(0x1p-27) - 1, bitsOf(-0x1.fffffffffffffp-27),
      // pi/4 and pi/2 with their neighbours (r is the argument itself up to
      // the first), pi, 3pi/2, 2pi.
      0x3FE921FB54442D17, 0x3FE921FB54442D18, 0x3FE921FB54442D19, 0x3FF921FB54442D17,
      0x3FF921FB54442D18, 0x3FF921FB54442D19, 0x400921FB54442D18, 0x4012D97C7F3321D2,
      0x401921FB54442D18, 0xC01921FB54442D18,
      // Integers closest to a multiple of pi/2 (convergents of pi/2), and the
      // double closest of all: 6381956970095103 * 2^797, 2^-61 from one.
      bitsOf(355.0), bitsOf(52174.0), bitsOf(411557987.0), bitsOf(21053343141.0),
      bitsOf(6134899525417045.0), bitsOf(5920787228742393.0), 0x7506AC5B262CA1FF,
      // Exact values close to a midpoint between two doubles, where
      // glibc's results are off by one unit.
      0x74611468DBFEAC3D, 0x3FF33F6E6D35397C, 0x3FEFD761EDC168DC, 0x3FDA93465F0E7993,
      0x7288D71F17ABC20A, 0x5A8F593E5178C98A,
      // Large: 1e22, 2^53 and neighbours, 2^1023, the largest double.
      bitsOf(1e22), bitsOf(0x1p53), bitsOf(0x1p53) + 1, bitsOf(0x1p53) - 1, 0x7FE0000000000000,
      0x7FEFFFFFFFFFFFFF, 0xFFEFFFFFFFFFFFFF,
      // The program's half angles: the example's, and the largest angle
      // below 180 degrees, a hair above pi/2.
      bitsOf((117.6 / DEGREES_PER_RADIAN) * 0.5), bitsOf((largestAngle / DEGREES_PER_RADIAN) * 0.5),
      // Infinities and NaNs: a NaN, with the sign bit set for an infinity.
      0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0xFFF8000000000000,
      0x7FF0000000000001, 0xFFF4000000000123};
  expectCorrectlyRounded(arguments);

  // The signs the oracle's format cannot mistake: sin(-0) is -0.
  EXPECT_EQ(bitsOf(zarev::sine(-0.0)), 0x8000000000000000u);
  EXPECT_EQ(zarev::cosine(-0.0), 1.0);
}

TEST(SineAndCosine, RandomArgumentsAreCorrectlyRounded) {
  std::mt19937_64 random(20261214);
  std::vector<std::uint64_t> arguments;
  // The program's range: half of an angle up to 180 degrees, and a little more.
  std::uniform_real_distribution<double> halfAngle(0.0, 1.5807963267948966);
  for (int i = 0; i < 6000; ++i) arguments.push_back(bitsOf(halfAngle(random)));
  // Every binary exponent from 2^-30 to 2^1023, either sign.
  for (int i = 0; i < 10000; ++i) {
    const std::uint64_t exponent = 1023 - 30 + random() % (1024 + 30);
    const std::uint64_t bits = random();
    arguments.push_back((bits & 0x800FFFFFFFFFFFFF) | exponent << 52);
  }
  // Any bit pattern at all.
  for (int i = 0; i < 2000; ++i) arguments.push_back(random());
  expectCorrectlyRounded(arguments);
}

TEST(SineAndCosine, TablesAreWhatTheirScriptWrites) {
  std::string written;
  ASSERT_TRUE(runCommand(
      std::string(ZAREV_PYTHON) + " " ZAREV_SOURCE_DIR "/generator/trigonometry_tables.py",
      written));
  std::ifstream file(ZAREV_SOURCE_DIR "/generator/trigonometry_tables.inc", std::ios::binary);
  std::ostringstream committed;
  committed << file.rdbuf();
  EXPECT_EQ(written, committed.str());
}

// How many doubles lie between a and b.
std::int64_t ulpsApart(double a, double b) {
  auto ordered = [](double x) {
    const auto bits = static_cast<std::int64_t>(bitsOf(x));
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  return std::abs(ordered(a) - ordered(b));
}

TEST(ArcTangent, ExactPlacesAndSigns) {
  const double pi = 3.141592653589793;
  const struct {
    double y, x, angle;
  } cases[] = {{0.0, 1.0, 0.0},      {-0.0, 1.0, -0.0},  {0.0, -1.0, pi},
               {-0.0, -1.0, -pi},    {1.0, 0.0, pi / 2}, {-1.0, 0.0, -pi / 2},
               {0.0, 0.0, 0.0},      {0.0, -0.0, pi},    {1e-300, 1.0, 1e-300},
               {1.0, 1e300, 1e-300}, {5.0, 5.0, pi / 4}, {-2.0, -2.0, -3 * pi / 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
    const double angle = arcTangent(c.y, c.x);
    EXPECT_LE(ulpsApart(angle, c.angle), 1) << angle;
    EXPECT_EQ(std::signbit(angle), std::signbit(c.angle));
  }
  EXPECT_TRUE(std::isnan(arcTangent(1.0, INFINITY)));
  EXPECT_TRUE(std::isnan(arcTangent(NAN, 1.0)));
}

TEST(ArcTangent, WithinTwoUlpsOfTheMathsLibrary) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1000, 1000);
  for (int i = 0; i < 200000; ++i) {
    // Points in every direction, of every size, and near the axes.
    double y = std::ldexp(unit(random), exponent(random) / (i % 3 == 0 ? 1 : 100));
    double x = std::ldexp(unit(random), exponent(random) / (i % 3 == 0 ? 1 : 100));
    if (i % 7 == 0) y *= 1e-12;
    if (i % 11 == 0) x *= 1e-12;
    const double angle = arcTangent(y, x);
    const double library = std::atan2(y, x);
    ASSERT_LE(ulpsApart(angle, library), 2) << hex(bitsOf(y)) << " " << hex(bitsOf(x));
  }
}

}  // namespace
}  // namespace zarev
