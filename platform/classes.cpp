/*
 * Implements the object model: a class's own name taken from its dynamic type, a two-sided copy
 * protocol in which a persistent object asks its source to copy itself and raises EConvertError
 * when neither side handles the pair, and component ownership. A component joins its owner's list
 * when constructed and leaves it when destroyed, and an owner deletes every component still in its
 * list from its own destructor.
 */
#include "platform/classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/errors.h"

namespace vrk {

std::string TObject::ClassName() const {
  // typeid on *this gives the most derived type, so a subclass reports its own name without
  // overriding this.
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates its result with malloc when given no buffer, so std::free releases
  // it; if demangling fails, the mangled name is used as it is.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Everything up to the last "::" is cut, so "vrk::TGeoMap" becomes "TGeoMap".
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Control runs Assign, then Source->AssignTo(this), and then the base AssignTo calls
// this->AssignError. Each step throws rather than calling back into Assign, so the chain cannot
// loop.
void TPersistent::Assign(const TPersistent* Source) {
  if (Source != nullptr) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  if (Dest == nullptr) throw EConvertError("Cannot assign a " + ClassName() + " to a nil");
  Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
  const std::string source = Source ? Source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + source + " to a " + ClassName());
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->Insert(this);
}

// csDestroying is set before the owned components go, so their destructors can see that their
// owner is being torn down.
TComponent::~TComponent() {
  FComponentState |= csDestroying;
  // Owned components are destroyed last-in first-out; each removes itself.
  while (!FComponents.empty()) delete FComponents.back();
  // This runs after the owned components are gone, so the owner never holds a pointer to a
  // half-destroyed child.
  if (FOwner != nullptr) FOwner->Remove(this);
}

TComponent* TComponent::GetComponent(int32_t Index) const {
  if (Index < 0 || Index >= GetComponentCount()) return nullptr;
  return FComponents[static_cast<std::size_t>(Index)];
}

// Only ASCII A to Z are folded, and sizes must match first: "Button1" equals "BUTTON1", and other
// bytes compare exactly.
static bool SameTextAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  // An empty name finds nothing, even when an owned component has an empty name. With duplicate
  // names, the earliest inserted one wins.
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameTextAscii(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) { FName = NewName; }

void TComponent::SetDesigning(bool Value) {
  if (Value)
    FComponentState |= csDesigning;
  else
    FComponentState &= static_cast<TComponentState>(~csDesigning);
}

void TComponent::BeginLoading() { FComponentState |= csLoading; }

void TComponent::Loaded() { FComponentState &= static_cast<TComponentState>(~csLoading); }

void TComponent::Insert(TComponent* C) {
  FComponents.push_back(C);
  C->FOwner = this;
}

void TComponent::Remove(TComponent* C) {
  auto it = std::find(FComponents.begin(), FComponents.end(), C);
  if (it != FComponents.end()) FComponents.erase(it);
  // The owner link is cleared even when C was not in the list.
  C->FOwner = nullptr;
}

}  // namespace vrk
