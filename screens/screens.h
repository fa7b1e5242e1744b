// Fills the flow's table with every screen's entries; called once before the flow runs.
#pragma once

void registerScreens();

// Each screen family registers its own entries.
void registerMainMenu();
void registerQuitDialog();
void registerNewGame();
void registerStandings();
void registerBetting();
void registerRaceScreen();
