// Fills the flow's table with the entries of every screen.
#include "screens/screens.h"

void registerScreens() {
    registerMainMenu();
    registerQuitDialog();
    registerNewGame();
    registerStandings();
    registerBetting();
    registerRaceScreen();
}
