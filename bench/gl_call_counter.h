// The shared GL call counter (tools/counters) under the names
// lumivex_bench.cpp uses; it can include counters/gl_call_counts.h itself
// and this header go.
#pragma once

#include "counters/gl_call_counts.h"

namespace bench {
using namespace counters;
}
