// What the unit tests of connections share: a directory of their own for
// the files they make, and the report a call raises.
#pragma once

#include <stdlib.h>

#include <string>

#include "recio/errors.hpp"

namespace test_support {

// A fresh directory under /tmp, made at the first call, the same after.
inline std::string directory() {
  static std::string made = [] {
    char name[] = "/tmp/recio_test.XXXXXX";
    return std::string(mkdtemp(name));
  }();
  return made;
}

// What the call raised: the identifier and the detail ("MO-02 ",
// "IO-09 Invalid argument"), or "" when it raised nothing.
template <class Call>
std::string raised(Call call) {
  try {
    call();
  } catch (const recio::RuntimeError& error) {
    return error.identifier() + " " + error.detail();
  }
  return "";
}

}  // namespace test_support
