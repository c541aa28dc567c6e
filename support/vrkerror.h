// The error base class of the component family.
#pragma once

#include <stdexcept>
#include <string>

namespace vrk {

class EVrkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Message of a component's error: Component "<Name>": <Text>.
inline std::string ComponentMessage(const std::string& ComponentName, const std::string& Text) {
  return "Component \"" + ComponentName + "\": " + Text;
}

}  // namespace vrk
