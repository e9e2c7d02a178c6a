#pragma once

// The next of the process's ids: counted up from 1 on the main thread and never given twice, so
// an id outlives what it named without ever naming something else.
inline int nextUid() {
    static int last = 0;
    return ++last;
}
