// The ways the program ends from inside the game: every one unwinds to main (or to the test
// driver) as a ProgramEnd, which restores the display before the final text is printed.
#pragma once

#include <string>

struct ProgramEnd {
    int status = 0;         // the process exit status
    std::string finalText;  // printed on the restored terminal (farewell, missing file, *Break*)
    bool isError = false;   // a program error: the text is an error report for standard error
    bool failed = false;    // an ending that is a failure: the text goes to standard error as it is
};

// Ends the program normally with the given status and final line.
[[noreturn]] void endProgram(int status, std::string finalText);
// Ends the program as a failure (the missing-file ending): the final text goes to standard
// error without the program's name before it.
[[noreturn]] void endProgramFailed(int status, std::string finalText);
// Ends the program with an error report ("Illegal function call", a configuration file that
// cannot be written, ...). Status 1.
[[noreturn]] void programError(std::string report);
