// Allocation failure on request, for the tests of the "insufficient memory" paths.
// The test program's replacement of operator new (calibration_alloc_test.cpp) reads it.
#pragma once

namespace vrk::test {

// While positive, each operator new of this thread counts it down and throws
// std::bad_alloc instead of allocating.
extern thread_local int FailNextAllocations;

}  // namespace vrk::test
