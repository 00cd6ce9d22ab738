// The shared allocation counter (tools/counters) under the names
// lumivex_bench.cpp uses; it can include counters/allocation_counter.h
// itself and this header go.
#pragma once

#include "counters/allocation_counter.h"

namespace bench {
using namespace counters;
}
