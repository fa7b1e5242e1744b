// The version text, from the project's name and version as the build gives them, and the
// checked write of a program's text.
#include "platform/program_text.h"

#ifndef MG_PROJECT_NAME
#define MG_PROJECT_NAME "MudGlider"
#endif
#ifndef MG_VERSION
#define MG_VERSION "0"
#endif

namespace platform {

std::string versionText(std::string_view program) {
    return std::string(program) + " (" MG_PROJECT_NAME ") " MG_VERSION "\n"
                                  "Copyright (C) 2026 The Mud Glider developers\n"
                                  "License MIT: the MIT licence <https://opensource.org/license/mit>.\n"
                                  "This is free software: you are free to change and redistribute it.\n"
                                  "There is NO WARRANTY, to the extent permitted by law.\n";
}

bool writeAll(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written && std::ferror(stream) == 0;
}

}  // namespace platform
