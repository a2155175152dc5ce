/*
 * Defines this test executable's entry point with the shared widget-test main macro.
 */
#include "support/TestMain.h"

QS_WIDGET_TEST_MAIN()
