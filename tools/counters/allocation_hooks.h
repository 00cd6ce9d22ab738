// What the malloc interposer shares with the allocation counter: inside the
// counters library only.
#pragma once

namespace counters::detail {

// One allocation by `caller` (a return address), if this thread counts and
// the allocation is not the malloc underneath an operator new already noted.
void noteAllocation(void* caller);

}  // namespace counters::detail
