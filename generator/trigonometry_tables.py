#!/usr/bin/env python3
"""Writes trigonometry_tables.inc, the constants of trigonometry.cpp, from
integer arithmetic alone: pi by Machin's formula
pi/4 = 4 arctan(1/5) - arctan(1/239), then the bits of 2/pi and pi/2 and the
Taylor coefficients of sine and cosine as pairs of doubles.

  python3 generator/trigonometry_tables.py > generator/trigonometry_tables.inc
"""

from fractions import Fraction

TWO_OVER_PI_WORDS = 40  # 1280 bits: enough for the largest double
PI_OVER_TWO_WORDS = 4  # 128 bits
TERMS = 15  # Taylor terms after the first, for |r| <= pi/4
GUARD = 64  # bits computed beyond those kept


def arctan_of_inverse(n, one):
    """arctan(1/n) * one, to within a unit per term, for an integer n > 1."""
    total = 0
    power = one // n  # one / n^(2k+1)
    k = 0
    while power:
        term = power // (2 * k + 1)
        total += -term if k % 2 else term
        power //= n * n
        k += 1
    return total


def pi_scaled(bits):
    """pi * 2^bits, within a few thousand units."""
    one = 1 << bits
    return 4 * (4 * arctan_of_inverse(5, one) - arctan_of_inverse(239, one))


def truncated(value, guard):
    """value >> guard, checked to lie far from a step of the floor so that
    the error of value (a few thousand units) cannot change it."""
    low = value & ((1 << guard) - 1)
    assert (1 << 20) < low < (1 << guard) - (1 << 20), "too close to a boundary"
    return value >> guard


def words(value, count):
    """The count 32-bit words of value, most significant first."""
    return [(value >> (32 * (count - 1 - i))) & 0xFFFFFFFF for i in range(count)]


def double_double(q):
    """The double nearest to the rational q, and the double nearest to what is left."""
    high = float(q)  # int / int and Fraction -> float are rounded to nearest
    return high, float(q - Fraction(high))


def hex_double(value):
    return "0.0" if value == 0 else value.hex()


def main():
    precision = 32 * TWO_OVER_PI_WORDS + GUARD
    pi = pi_scaled(precision)
    # 2/pi * 2^(1280 + GUARD), and pi/2 * 2^(127 + GUARD): one bit above 128.
    two_over_pi = truncated((1 << (2 * precision + 1)) // pi, GUARD)
    pi_over_two = truncated(pi >> (precision - 126 - GUARD), GUARD)
    assert pi_over_two.bit_length() == 32 * PI_OVER_TWO_WORDS

    factorial = [1]
    for n in range(1, 2 * TERMS + 2):
        factorial.append(factorial[-1] * n)

    out = ["// Written by trigonometry_tables.py: do not edit.", ""]
    out.append("// The bits of 2/pi after the binary point, 32 to a word.")
    out.append(f"constexpr std::uint32_t TWO_OVER_PI[{TWO_OVER_PI_WORDS}] = {{")
    table = words(two_over_pi, TWO_OVER_PI_WORDS)
    for i in range(0, len(table), 4):
        out.append("    " + ", ".join(f"0x{w:08X}" for w in table[i:i + 4]) + ",")
    out.append("};")
    out.append("")
    out.append("// pi/2 * 2^127, rounded down: 128 bits, the first the units bit.")
    out.append(f"constexpr std::uint32_t PI_OVER_TWO[{PI_OVER_TWO_WORDS}] = {{")
    out.append("    " + ", ".join(f"0x{w:08X}" for w in words(pi_over_two, PI_OVER_TWO_WORDS)) + ",")
    out.append("};")
    for name, first, what in (("SINE_TERMS", 3, "(-1)^n / (2n+1)!"),
                              ("COSINE_TERMS", 2, "(-1)^n / (2n)!")):
        out.append("")
        out.append(f"// {what} for n = 1 to {TERMS}, each as the nearest pair of doubles.")
        out.append(f"constexpr DoubleDouble {name}[{TERMS}] = {{")
        for n in range(1, TERMS + 1):
            high, low = double_double(Fraction((-1) ** n, factorial[2 * n + first - 2]))
            out.append(f"    {{{hex_double(high)}, {hex_double(low)}}},")
        out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    main()
