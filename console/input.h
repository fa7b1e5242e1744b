// Where input arrives from the platform: every event is queued (keys for the keyboard,
// pointer changes for the pointer), and the screen is presented before the game looks at it.
// This is the console's lowest input file: the keyboard and the pointer are built on it.
#pragma once

#include <string>

#include "platform/platform.h"

// Presents the screen and moves every event the platform has ready into the queues.
void pumpInput();
// Presents the screen and, unless an event is already queued, waits for the next one.
// A poll loop calls this when a pass found nothing to do, so an idle screen uses no CPU.
void waitForInput();
// Waits until a pointer change is queued (keys that arrive meanwhile stay queued): the wait
// for a held button's release.
void waitForPointerEvent();
// Waits for a key: returns at once when one is queued. `takePointerChanges` runs before each
// wait and once the key is there, so the pointer takes the changes that arrive meanwhile into
// its state rather than leaving them queued, as a mouse driver would hold them.
void waitForKey(void (*takePointerChanges)());
// Waits until one new event arrives or the time is up, whatever is already queued (the race's
// pacing calls it until its deadline; a key that arrives is queued for the race's key step).
// Returns whether any event arrived.
bool waitForInputAtMost(int milliseconds);
// Whether a key or a pointer change is queued and not yet taken by a poll.
bool inputPending();

// Queue access for the keyboard and the pointer. The key queue holds at most 1,024 keys:
// one that arrives while it is full is dropped, with one beep until the queue has emptied.
bool takeQueuedKey(std::string& key);
void queueKey(const std::string& key);
bool peekQueuedPointer(platform::InputEvent& event);
void dropQueuedPointer();
// Empties both queues (a fresh start in tests).
void clearInputQueues();

// A screen that belongs to one player (slot 0 to 4) holds one of these while it runs: the
// display learns whose turn it is, and that it is nobody's once the screen is left, however it
// is left. A display shared by everyone ignores it.
// Tells the display of the game's players and names with nobody's turn (a new game's names all
// typed, a game loaded).
void tellPlayers(const platform::Turn& nobodysTurn);

// The turn names the game's players and, on the stake, the horse (platform::Turn): the
// player's own page shows them.
struct PlayerTurn {
    explicit PlayerTurn(const platform::Turn& turn);
    ~PlayerTurn();
    PlayerTurn(const PlayerTurn&) = delete;
    PlayerTurn& operator=(const PlayerTurn&) = delete;
    platform::Turn nobodys;  // the same game with nobody's turn, told when the screen is left
};
