// recio: record-oriented input and output. The whole public surface.
#pragma once

#include "recio/console_input.hpp"
#include "recio/console_output.hpp"
#include "recio/errors.hpp"
#include "recio/fields.hpp"
#include "recio/format.hpp"
#include "recio/record_files.hpp"
#include "recio/run_control.hpp"
