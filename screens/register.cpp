// Fills the flow's table with the entries of every screen.
#include "screens/screens.h"

// Screens still being written register nothing yet; their files replace these.
[[gnu::weak]] void registerMainMenu() {}
[[gnu::weak]] void registerQuitDialog() {}
[[gnu::weak]] void registerNewGame() {}
[[gnu::weak]] void registerStandings() {}
[[gnu::weak]] void registerBetting() {}
[[gnu::weak]] void registerRaceScreen() {}

void registerScreens() {
    registerMainMenu();
    registerQuitDialog();
    registerNewGame();
    registerStandings();
    registerBetting();
    registerRaceScreen();
}
