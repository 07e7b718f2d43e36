/*
 * Passes the command line unchanged to pisum_main, whose result becomes the exit status.
 */
#include "series/programs.hpp"

int main(int argc, char** argv) { return series::pisum_main(argc, argv); }
