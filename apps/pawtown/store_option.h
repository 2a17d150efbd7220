// `--store PATH`: where a subcommand keeps its settings store (design §9).
#pragma once

#include <string>

#include "commands.h"

// Takes `--store PATH` (or `--store=PATH`) out of `args` and returns PATH; "" when absent. When
// given more than once the last one wins. A `--store` with no value is left in `args`, so the
// subcommand reports it as an argument it does not know.
std::string take_store_option(Args& args);
