/*
 * Passes the command line on unchanged and returns its result as exit status.
 */
#include "intcon/programs.hpp"

int main(int argc, char** argv) { return intcon::notecombo_main(argc, argv); }
