// Exact fixed-width numeric fields: Iw.m, Fw.d and Dw.d.
#pragma once

#include <cstdint>

namespace recio {

// Each writes exactly w characters to out and never fails.
void renderIntegerField(char* out, std::int32_t value, unsigned w, unsigned m);
void renderFixedField(char* out, double value, unsigned w, unsigned d);
void renderExponentField(char* out, double value, unsigned w, unsigned d);

}  // namespace recio
