#!/usr/bin/env python3
"""The correctly rounded sine and cosine of doubles, from decimal arithmetic
alone, to check the program's own against.

Reads one double a line as its 16 hex digits (the IEEE bit pattern) and
writes "x sine cosine", each as 16 hex digits. Every double is an exact
decimal: it is reduced by pi/2 (pi from the Gauss-Legendre iteration) with
420 digits, more than the 309 integer digits of the largest double and the
19 digits a double can lose against a multiple of pi/2; the series of sine
and cosine then run with 60 digits, and again with 80 to make sure the
rounding to a double does not depend on the digits carried. An infinity
gives the NaN of an invalid operation (sign bit set), a NaN itself, made
quiet, as the program does.
"""

import decimal
import struct
import sys
from decimal import Decimal

REDUCTION_DIGITS = 420
SERIES_DIGITS = (60, 80)


def half_pi(digits):
    """pi/2 by the Gauss-Legendre iteration, to about digits digits."""
    with decimal.localcontext() as context:
        context.prec = digits + 10
        a, b, t, p = Decimal(1), Decimal(1) / Decimal(2).sqrt(), Decimal(1) / 4, Decimal(1)
        for _ in range(12):  # the correct digits double each time: 2^12 > digits
            a, b, t, p = (a + b) / 2, (a * b).sqrt(), t - p * ((a - b) / 2) ** 2, 2 * p
        return (a + b) ** 2 / (8 * t)


HALF_PI = half_pi(REDUCTION_DIGITS + 20)


def double_of(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def bits_of(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def sine_and_cosine_series(r, digits):
    """sin r and cos r for |r| <= pi/4 by their Taylor series."""
    with decimal.localcontext() as context:
        context.prec = digits + 5
        square = r * r
        limit = Decimal(10) ** -(digits + 5)
        sine, cosine = Decimal(0), Decimal(0)
        term, n = r, 1  # r^n / n!, n odd
        while abs(term) > limit * abs(r) or n == 1:
            sine += term
            term = -term * square / ((n + 1) * (n + 2))
            n += 2
        term, n = Decimal(1), 0  # r^n / n!, n even
        while abs(term) > limit:
            cosine += term
            term = -term * square / ((n + 1) * (n + 2))
            n += 2
        return +sine, +cosine


def rounded_sine_and_cosine(x):
    """The doubles nearest to sin x and cos x for a finite nonzero double x."""
    exact = Decimal(x)  # exact: every double is a decimal fraction
    with decimal.localcontext() as context:
        context.prec = REDUCTION_DIGITS
        k = (exact / HALF_PI).to_integral_value(rounding=decimal.ROUND_HALF_EVEN)
        r = exact - k * HALF_PI
    quadrant = int(k) % 4
    results = set()
    for digits in SERIES_DIGITS:
        s, c = sine_and_cosine_series(r, digits)
        sine, cosine = [(s, c), (c, -s), (-s, -c), (-c, s)][quadrant]
        results.add((float(sine), float(cosine)))  # str -> float rounds to nearest
    assert len(results) == 1, f"{x!r}: the rounding depends on the digits carried"
    return results.pop()


def sine_and_cosine_bits(bits):
    x = double_of(bits)
    if x != x or x in (float("inf"), float("-inf")):
        nan = 0xFFF8000000000000 if x == x else bits | 1 << 51
        return nan, nan
    if x == 0:
        return bits, bits_of(1.0)
    sine, cosine = rounded_sine_and_cosine(x)
    return bits_of(sine), bits_of(cosine)


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        bits = int(line, 16)
        sine, cosine = sine_and_cosine_bits(bits)
        sys.stdout.write(f"{bits:016x} {sine:016x} {cosine:016x}\n")


if __name__ == "__main__":
    main()
