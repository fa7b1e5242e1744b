// Record files: the game's one open file, for reading or for writing, item by item in the
// record syntax (console/record_syntax.h). Writing goes through the safe write
// (console/safe_write.h): the target is replaced only when closeFile has written and synced
// every byte, and a failure leaves the old file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_result.h"
#include "console/record_syntax.h"

FileResult openForReading(std::string_view fileName);
FileResult openForWriting(std::string_view fileName);
FileResult writeRecord(const std::vector<RecordItem>& items);
FileResult readInteger(std::int16_t& value);
FileResult readDouble(double& value);
FileResult readText(std::string& value);
// Closes the open file. For a written file this commits the safe write; a failure leaves the
// old file untouched and is returned. Closing when no file is open does nothing and returns
// Ok. If the program ends with a file open for writing, the temporary file is removed and the
// target is left as it was.
FileResult closeFile();
