// Allocation failure on request, for the tests of the "insufficient memory" paths.
// The test program's replacement of operator new (calibration_alloc_test.cpp) reads it.
#pragma once

#include <cstddef>

namespace vrk::test {

// While positive, each operator new of this thread counts it down and throws
// std::bad_alloc instead of allocating.
extern thread_local int FailNextAllocations;
// While nonzero, each operator new of this thread for at least this many bytes throws
// std::bad_alloc: a machine without room for a large picture.
extern thread_local std::size_t FailAllocationsFrom;

}  // namespace vrk::test
