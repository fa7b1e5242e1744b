// The input queues: key texts for the keyboard, pointer changes for the pointer. The screen is
// presented whenever the game is about to look at input.
#include "console/input.h"

#include <deque>

#include "console/screen.h"

namespace {

std::deque<std::string> keyQueue;
std::deque<platform::InputEvent> pointerQueue;
bool pointerMarkVisible = false;  // the pointer driver's counter is at 0

void present() {
    platform::CursorMark mark;
    mark.row = theConsole.cursorRow;
    mark.column = theConsole.cursorColumn > kScreenColumns ? kScreenColumns : theConsole.cursorColumn;
    mark.shape = !theConsole.cursorVisible ? platform::CursorShape::Hidden
                 : theConsole.insertMode   ? platform::CursorShape::Block
                                           : platform::CursorShape::Underline;
    platform::present(theConsole.cells.data(), mark, platform::pointerPresent() && pointerMarkVisible);
}

// Queues one event; returns whether there was one. A quit asked of the display ends the
// program from wherever the game waited.
bool queueEvent(const platform::InputEvent& event) {
    switch (event.kind) {
    case platform::EventKind::Key:
        if (!event.key.empty()) keyQueue.push_back(event.key);
        return true;
    case platform::EventKind::Pointer:
        pointerQueue.push_back(event);
        return true;
    case platform::EventKind::Quit:
        quitWithFarewell();
    case platform::EventKind::None:
        break;
    }
    return false;
}

}  // namespace

void pumpInput() {
    present();
    while (queueEvent(platform::nextEvent(0))) {
    }
}

void waitForInput() {
    pumpInput();
    while (!inputPending()) queueEvent(platform::nextEvent(platform::kWaitForever));
}

void waitForPointerEvent() {
    pumpInput();
    while (pointerQueue.empty()) queueEvent(platform::nextEvent(platform::kWaitForever));
}

void waitForKey(void (*takePointerChanges)()) {
    pumpInput();
    while (keyQueue.empty()) {
        takePointerChanges();
        queueEvent(platform::nextEvent(platform::kWaitForever));
    }
    takePointerChanges();
}

void waitForInputAtMost(int milliseconds) {
    pumpInput();
    if (milliseconds > 0) queueEvent(platform::nextEvent(milliseconds));
}

bool inputPending() { return !keyQueue.empty() || !pointerQueue.empty(); }

bool takeQueuedKey(std::string& key) {
    if (keyQueue.empty()) return false;
    key = keyQueue.front();
    keyQueue.pop_front();
    return true;
}

void queueKey(const std::string& key) { keyQueue.push_back(key); }

bool peekQueuedPointer(platform::InputEvent& event) {
    if (pointerQueue.empty()) return false;
    event = pointerQueue.front();
    return true;
}

void dropQueuedPointer() {
    if (!pointerQueue.empty()) pointerQueue.pop_front();
}

void clearInputQueues() {
    keyQueue.clear();
    pointerQueue.clear();
}

void setPointerMarkVisible(bool visible) { pointerMarkVisible = visible; }

double timeOfDay() { return platform::timeOfDay(); }
std::int64_t steadyMicroseconds() { return platform::steadyMicroseconds(); }
void beep() { platform::beep(); }
