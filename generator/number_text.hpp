// Numbers as the drawing writes them. Every number comes from the
// library's fixed and exponent fields, which compute each digit exactly
// from the binary value: the same answers give the same bytes on every
// platform.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarev {

// Text of at most N bytes, built by appending, for the drawing's numbers,
// names, labels and notes; each user sizes it for the longest it writes.
template <std::size_t N>
struct FixedText {
  char text[N] = {};
  std::size_t length = 0;

  std::string_view view() const { return {text, length}; }
  void append(char c) { text[length++] = c; }
  void append(std::string_view characters) {
    for (char c : characters) append(c);
  }
};

using NumberText = FixedText<32>;

// A position on the canvas, three decimals at most.
NumberText pixels(double value);

// A typed or measured value as the labels and notes show it, in its
// shortest form: rounded to the five decimals of f01 from 1 up, to six
// significant digits below 1 ("0.0123457", "1E-10"), in the scientific form
// from 10^8 up.
NumberText shownValue(double value);

// A coordinate as the atom's tooltip shows it: five decimals, as in f01.
NumberText coordinate(double value);

// The scale bar's number for 10^exponent: "1", "10", "0.01", or "1E+12"
// beyond a million or below 0.00001.
NumberText powerOfTen(int exponent);

// Counts characters, not bytes, of UTF-8 text.
std::size_t characterCount(std::string_view text);

}  // namespace zarev
