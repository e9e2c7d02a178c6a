#pragma once

// A data error found while reading the tables: the file, the member or key, and what was wrong.
void configLogDataError(const char* file, const char* key, const char* what);
