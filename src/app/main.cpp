/*
 * Runs boardMain with the process arguments and no extend hook, returning its exit code.
 */
#include "app/board_main.h"

int main(int argc, char** argv) { return boardMain(argc, argv); }
