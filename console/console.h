// The console as a whole: one call puts it back as it stands at the start of a run.
#pragma once

// A blank screen with the cursor and colours as at the start, empty key and pointer queues,
// and a pointer driver that has not been reset (tests, and anything that starts a game afresh).
void resetConsole();
