// The pointer services over the platform's pointer events: a show and hide counter, limits, and
// positions in units of the 640 x 200 virtual screen.
#include "console/pointer.h"

#include <algorithm>

#include "console/input.h"
#include "console/screen.h"
#include "platform/platform.h"

namespace {

// The driver's buttons, position and limits between polls; its show and hide counter is kept
// with the screen (theConsole.pointerVisibility), which shows the mark.
struct Driver {
    bool left = false;   // the left button held, as the last change applied says
    bool right = false;  // the right button held
    int x = 0;           // position in pointer units, kept inside the limits
    int y = 0;
    int xMin = 0, xMax = 639, yMin = 0, yMax = 199;  // the limits, both ends included
};

Driver driver;
constexpr int kHiddenAtReset = -1;  // the counter after a reset: the mark hidden

// Back to the state after a reset: buttons up at 0, 0, the whole screen, the mark hidden.
void resetDriver() {
    driver = Driver{};
    theConsole.pointerVisibility = kHiddenAtReset;
}

int unitX(int column) { return std::clamp(8 * (column - 1), driver.xMin, driver.xMax); }
int unitY(int row) { return std::clamp(8 * (row - 1), driver.yMin, driver.yMax); }

void apply(const platform::InputEvent& event) {
    driver.left = event.left;
    driver.right = event.right;
    driver.x = unitX(event.column);
    driver.y = unitY(event.row);
}

PointerStatus status() {
    if (!platform::pointerPresent()) return {};
    return {driver.left, driver.right, static_cast<std::int16_t>(driver.x),
            static_cast<std::int16_t>(driver.y)};
}

}  // namespace

int resetPointer() {
    bool present = platform::pointerPresent();
    resetDriver();
    return present ? -1 : 0;
}

void showPointer() {
    if (theConsole.pointerVisibility < 0) ++theConsole.pointerVisibility;
}

void hidePointer() { --theConsole.pointerVisibility; }

// Each button changes at most once per poll, and nothing after a button change that moves the
// pointer is taken: so every press and every release is seen by some poll, at the cell where it
// happened, and both buttons pressed together are seen together.
PointerStatus pollPointer() {
    pumpInput();
    bool leftChanged = false;
    bool rightChanged = false;
    platform::InputEvent event;
    while (peekQueuedPointer(event)) {
        bool changesLeft = event.left != driver.left;
        bool changesRight = event.right != driver.right;
        bool moves = unitX(event.column) != driver.x || unitY(event.row) != driver.y;
        if ((changesLeft && leftChanged) || (changesRight && rightChanged)) break;
        if ((leftChanged || rightChanged) && moves) break;
        apply(event);
        leftChanged = leftChanged || changesLeft;
        rightChanged = rightChanged || changesRight;
        dropQueuedPointer();
    }
    return status();
}

void absorbQueuedPointerEvents() {
    platform::InputEvent event;
    while (peekQueuedPointer(event)) {
        apply(event);
        dropQueuedPointer();
    }
}

void setPointerLimits(int xMin, int yMin, int xMax, int yMax) {
    driver.xMin = std::min(xMin, xMax);
    driver.xMax = std::max(xMin, xMax);
    driver.yMin = std::min(yMin, yMax);
    driver.yMax = std::max(yMin, yMax);
    driver.x = std::clamp(driver.x, driver.xMin, driver.xMax);
    driver.y = std::clamp(driver.y, driver.yMin, driver.yMax);
}

void setPointerPosition(int x, int y) {
    driver.x = std::clamp(x, driver.xMin, driver.xMax);
    driver.y = std::clamp(y, driver.yMin, driver.yMax);
}

void clearPointerState() { resetDriver(); }

int pointerVisibility() { return theConsole.pointerVisibility; }

bool pointerShown() { return platform::pointerPresent() && theConsole.pointerVisibility == 0; }
