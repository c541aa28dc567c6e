// A host program built against the installed package.
#include <vrkgeo.h>

using namespace vrk;

int main() {
  TComponent owner(nullptr);
  auto* child = new TComponent(&owner);
  child->SetName("child");
  return owner.GetComponentCount() == 1 && ExtractFileName("/a/b.txt") == "b.txt" ? 0 : 1;
}
