#!/usr/bin/env python3
"""Finds kind-16 inputs of 54 digits that lie just above a half-way point
between two binary128 values, closer to it than the quick rounding tier's
approximation error, so that a narrower "don't know" margin would answer
them wrongly. Prints lines for tests/decimal/real_rounding_test.cpp.

The value P * 10^E (P of 54 digits) is just above the half-way point
N * 2^s (N odd, 114 bits) when P / N is just above 2^s / 10^E: the
convergents of that ratio's continued fraction with N in [2^113, 2^114)
come within about 2^-290 of it, relative. The quick tier is simulated
exactly (256-bit products, each cut to its top bits) to keep the inputs
whose approximation falls more than 2^8 units below the half-way point.
"""
import math
from fractions import Fraction

WIDTH = 1 << 256


def multiply(a, b):
    (ma, ea), (mb, eb) = a, b
    p = ma * mb
    if p >> 511 == 0:
        return ((p >> 255) & (WIDTH - 1), ea + eb + 255)
    return (p >> 256, ea + eb + 256)


POSITIVE = [(0xA << 252, -252)]
NEGATIVE = [(int("CC" * 32, 16), -259)]
for _ in range(1, 13):
    POSITIVE.append(multiply(POSITIVE[-1], POSITIVE[-1]))
    NEGATIVE.append(multiply(NEGATIVE[-1], NEGATIVE[-1]))


def quick_tier_answers(p, e, error_bits, kept=113):
    """Whether the quick tier answers for a normal binary128 result."""
    shift = 256 - p.bit_length()
    value = (p << shift, -shift)
    table = POSITIVE if e >= 0 else NEGATIVE
    for i in range(13):
        if abs(e) >> i & 1:
            value = multiply(value, table[i])
    m = value[0]
    rest_bits = 255 - kept
    rest = m & ((1 << rest_bits) - 1)
    if (m >> rest_bits) & 1:
        return rest != 0
    window = ((1 << rest_bits) - 1) >> error_bits << error_bits
    return rest & window != window


def candidates(x):
    """Convergents of x, and the intermediate fractions next to them, with
    denominators in [2^113, 2^114)."""
    p0, q0, p1, q1 = 0, 1, 1, 0
    n, d = x.numerator, x.denominator
    while d and q1 < 1 << 114:
        a = n // d
        if q1:
            low = max(1, ((1 << 113) - q0 + q1 - 1) // q1)
            high = min(a, ((1 << 114) - q0) // q1)
            for t in range(low, min(high, low + 64) + 1):
                yield t * p1 + p0, t * q1 + q0
        p0, q0, p1, q1 = p1, q1, a * p1 + p0, a * q1 + q0
        n, d = d, n - a * d


def main():
    smallest_normal = Fraction(1, 2**16382)
    for e in range(-4984, -4930):
        s = round(53.5 * math.log2(10) - 113.5 + e * math.log2(10))
        ratio = Fraction(2) ** s / Fraction(10) ** e
        for p, n in candidates(ratio):
            if n % 2 == 0 or not 10**53 <= p < 10**54:
                continue
            value = Fraction(p) * Fraction(10) ** e
            midpoint = Fraction(n) * Fraction(2) ** s
            if value <= midpoint or midpoint < smallest_normal:
                continue
            if not quick_tier_answers(p, e, 32) and quick_tier_answers(p, e, 8):
                distance = math.log2((value - midpoint) / midpoint)
                print(f'"{p}e{e}",  // 2^{distance:.0f} above')
                break


if __name__ == "__main__":
    main()
