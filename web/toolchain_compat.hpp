// Force-included into every file of the web build: the C++20 parts that
// the C++ library of Debian's emscripten (3.1.6) does not have yet.
#pragma once

#include <bit>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
