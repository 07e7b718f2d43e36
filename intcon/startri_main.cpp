/*
 * Passes the command line to startri_main, whose result becomes the exit status.
 */
#include "intcon/programs.hpp"

int main(int argc, char** argv) { return intcon::startri_main(argc, argv); }
