#pragma once

// The global operator new and delete are replaced in a program that links AllocationCounter.cpp.

// Heap allocations made by this process so far.
long long allocationCount();
// Allocations made and not yet given back: what libFuzzer compares before and after an input to
// tell whether it may have leaked.
long long liveAllocations();
