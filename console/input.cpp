// The input queues: key texts for the keyboard, pointer changes for the pointer. The screen is
// presented whenever the game is about to look at input.
#include "console/input.h"

#include <deque>

#include "console/screen.h"

namespace {

// Far more than the longest line the game reads: only a flood (a paste, a key held down in a
// race) fills it. Keys that arrive while it is full are taken from the platform and dropped,
// with one beep for the whole flood, so a key typed after the flood is not buried behind it.
constexpr std::size_t kKeyQueueLength = 1024;

std::deque<std::string> keyQueue;
std::deque<platform::InputEvent> pointerQueue;
bool droppingKeys = false;  // a key was dropped since the queue was last empty

void queueKeyText(const std::string& key) {
    if (keyQueue.size() < kKeyQueueLength) {
        keyQueue.push_back(key);
        return;
    }
    if (!droppingKeys) platform::beep();
    droppingKeys = true;
}

// Queues one event; returns whether there was one. A quit asked of the display ends the
// program from wherever the game waited.
bool queueEvent(const platform::InputEvent& event) {
    switch (event.kind) {
    case platform::EventKind::Key:
        if (!event.key.empty()) queueKeyText(event.key);
        return true;
    case platform::EventKind::Pointer: pointerQueue.push_back(event); return true;
    case platform::EventKind::Quit: quitWithFarewell();
    case platform::EventKind::None: break;
    }
    return false;
}

// Queues what has arrived; returns whether anything had.
bool pumpEvents() {
    presentScreen();
    bool arrived = false;
    while (queueEvent(platform::nextEvent(0))) arrived = true;
    return arrived;
}

}  // namespace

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

void pumpInput() { pumpEvents(); }

bool waitForInputAtMost(int milliseconds) {
    bool arrived = pumpEvents();
    if (milliseconds > 0 && queueEvent(platform::nextEvent(milliseconds))) arrived = true;
    return arrived;
}

bool inputPending() { return !keyQueue.empty() || !pointerQueue.empty(); }

bool takeQueuedKey(std::string& key) {
    if (keyQueue.empty()) return false;
    key = keyQueue.front();
    keyQueue.pop_front();
    if (keyQueue.empty()) droppingKeys = false;  // the flood, if any, is over
    return true;
}

void queueKey(const std::string& key) { queueKeyText(key); }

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
    droppingKeys = false;
}

void tellPlayers(const platform::Turn& nobodysTurn) { platform::setTurn(nobodysTurn); }

PlayerTurn::PlayerTurn(const platform::Turn& turn) : nobodys(turn) {
    nobodys.player = 0;
    nobodys.horse = 0;
    nobodys.horseName.clear();
    nobodys.odds = 0;
    platform::setTurn(turn);
}
PlayerTurn::~PlayerTurn() { platform::setTurn(nobodys); }
