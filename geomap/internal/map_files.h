// File names matched without regard to letter case. Internal to the map unit; not
// part of its public interface.
#pragma once

#include <string>

#include "platform/files.h"

namespace vrk {

// FileName itself when something of that name exists; otherwise the first name in
// byte order, in FileName's folder, that equals its name part without regard to
// letter case (A-Z); otherwise FileName. For names written on systems whose file
// names ignore letter case.
std::string MatchFileNameCase(const std::string& FileName);

}  // namespace vrk
