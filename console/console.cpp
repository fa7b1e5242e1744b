// The console as a whole, put back as it stands at the start of a run.
#include "console/console.h"

#include "console/input.h"
#include "console/pointer.h"
#include "console/screen.h"

void resetConsole() {
    theConsole = Console{};
    clearInputQueues();
    clearPointerState();
}
