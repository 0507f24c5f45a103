/*
 * Hands the command line to ovra::run and exits with its result.
 */
#include "run.h"

int main(int argc, char** argv) { return ovra::run(argc, argv); }
