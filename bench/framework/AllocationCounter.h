#pragma once

// Heap allocations made by this process so far (the global operator new is replaced).
long long allocationCount();
