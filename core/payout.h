// Bets: the bounds of a stake, placing it, and what a race pays each player.
#pragma once

#include "core/game_state.h"

// Every slot's money at the start of a new game.
void giveStartingMoney(GameState& state);
// A stake lies between the smallest wager and the player's money, both included.
bool wagerAcceptable(const Player& player, double wager);
// The accepted stake leaves the money at once.
void placeWager(Player& player);
// No stake outstanding in any of the five slots.
void clearWagers(GameState& state);

// The most money a player can hold: the largest figure whose 16-digit form a saved game reads
// back (the largest double itself is written 1.797693134862316D+308, past the range). A win
// beyond it stops there; so does a saved game's money.
constexpr double kMostMoney = 1.797693134862315e308;

struct BetResult {
    bool won = false;   // the player backed the winner of the last race
    double amount = 0;  // a winner's payout, or the stake a loser lost
};

// A winner's amount is the stake times the winner's odds (kMostMoney at most); the stake
// itself left the money when the bet was placed, so it is not paid back on top.
BetResult betResult(const GameState& state, int slot);
// Adds each taking player's winnings to the money, up to kMostMoney.
void payWinners(GameState& state);
// A player with less than the smallest wager can bet no more: the game is over.
bool isBroke(const Player& player);
