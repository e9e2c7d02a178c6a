/*
 * Hands the command line to host::run and returns its result as exit status.
 */
#include "host/Host.h"

int main(int argc, char** argv) { return host::run(argc, argv); }
