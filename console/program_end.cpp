// The ways the program ends from inside the game, thrown to main or to the test driver.
#include "console/program_end.h"

#include <utility>

void endProgram(int status, std::string finalText) {
    throw ProgramEnd{status, std::move(finalText), false};
}

void endProgramFailed(int status, std::string finalText) {
    throw ProgramEnd{status, std::move(finalText), false, true};
}

void programError(std::string report) { throw ProgramEnd{1, std::move(report), true}; }
