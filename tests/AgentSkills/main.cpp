#include "support/TestMain.h"

// The folder chooser is a real dialog; everything else needs no more than a core application.
QS_WIDGET_TEST_MAIN()
