// Bets: the bounds of a stake, placing it, and what a race pays each player.
#include "core/payout.h"

#include <algorithm>

// Moves stakes out of the players' money and winnings into it. placeWager deducts the stake and
// payWinners reads it again through betResult, so clearing the wagers before paying would make a
// win worth nothing.
void giveStartingMoney(GameState& state) {
    for (Player& player : state.players) player.money = kStartingMoney;
}

bool wagerAcceptable(const Player& player, double wager) {
    // A NaN wager fails both comparisons and is refused.
    return wager >= kSmallestWager && wager <= player.money;
}

void placeWager(Player& player) { player.money -= player.wager; }

void clearWagers(GameState& state) {
    for (Player& player : state.players) player.wager = 0;
}

BetResult betResult(const GameState& state, int slot) {
    const Player& player = state.players[slot];
    // Bets count horses from 1, the winner index from 0.
    const double winningHorse = state.winnerIndex + 1;
    const bool won = player.betHorse == winningHorse;
    const double odds = state.horses[state.winnerIndex].odds;
    return {won, won ? std::min(player.wager * odds, kMostMoney) : player.wager};
}

void payWinners(GameState& state) {
    for (int slot = 0; slot < state.options.playerCount; ++slot) {
        const BetResult result = betResult(state, slot);
        double& money = state.players[slot].money;
        // The sum can overflow to infinity; std::min brings it back to the cap.
        if (result.won) money = std::min(money + result.amount, kMostMoney);
    }
}

bool isBroke(const Player& player) { return player.money < kSmallestWager; }
