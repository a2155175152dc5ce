#include "Invocation.h"
#include "Tools.h"

#include <unistd.h>

// Xcode.app and the device viewer: they show nothing and last until they are terminated, which
// is all Quillstem needs of them (opened, found running, brought forward, quit).
int runUntilTerminated(const Invocation &)
{
    for (;;)
        ::pause();
}
