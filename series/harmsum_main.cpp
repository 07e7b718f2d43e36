/*
 * Passes the command line unchanged to harmsum_main, whose result becomes the exit status.
 */
#include "series/programs.hpp"

int main(int argc, char** argv) { return series::harmsum_main(argc, argv); }
