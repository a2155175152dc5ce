/*
 * The Cli test program's entry point, produced by the shared test support macro.
 */
#include "support/TestMain.h"

QS_TEST_MAIN()
