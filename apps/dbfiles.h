// The database's file set as the tool sees it: base path, file names, and opening an
// existing database without creating one by accident.
#pragma once

#include <string>
#include <vector>

namespace vrk {
class TGeoDB;
}

namespace vrk::cli {

// The base path of a database name: the name without the extension of its last part.
std::string DbBase(const std::string& Name);
// The seven files of the database with that base path.
std::vector<std::string> DbFiles(const std::string& Base);
// Whether Name names an existing database (its entry and data files exist).
bool DbExists(const std::string& Name);
// Opens the existing database Name in Db; raises EFailure when it does not exist
// (opening would create it) and lets the library's errors through.
void OpenExistingDb(TGeoDB& Db, const std::string& Name);

}  // namespace vrk::cli
