#include "apps/dbfiles.h"

#include <vrkgeo.h>

#include "apps/cli.h"

namespace vrk::cli {

std::string DbBase(const std::string& Name) { return ChangeFileExt(Name, ""); }

std::vector<std::string> DbFiles(const std::string& Base) {
  std::vector<std::string> f = {Base + ".vrkgds", Base + ".vrkgdd"};
  for (char i = '0'; i <= '4'; ++i) f.push_back(Base + ".vrkgi" + i);
  return f;
}

bool DbExists(const std::string& Name) {
  const std::string base = DbBase(Name);
  return RegularFileExists(base + ".vrkgds") && RegularFileExists(base + ".vrkgdd");
}

void OpenExistingDb(TGeoDB& Db, const std::string& Name) {
  if (Name.empty()) throw EUsage("empty database name");
  if (!DbExists(Name))
    throw EFailure("no database " + Name + " (" + DbBase(Name) + ".vrkgds and .vrkgdd must exist; 'vrkgeo db create' makes one)");
  Db.SetGDBName(DbBase(Name));
}

}  // namespace vrk::cli
