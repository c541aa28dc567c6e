// Object model of the platform: objects, persistent objects that copy themselves
// into each other, and components with an owner, a name and a state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrk {

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name without namespace, for messages ("TGeoMap").
  std::string ClassName() const;
};

class TPersistent : public TObject {
 public:
  // Copies Source into this object. The default asks Source to copy itself
  // (AssignTo); when neither side knows the other, raises EConvertError
  // "Cannot assign a <Source class> to a <this class>" ("nil" for no source).
  virtual void Assign(const TPersistent* Source);
  // Copies this object into Dest; the default raises the error described above.
  virtual void AssignTo(TPersistent* Dest) const;

 protected:
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

// Component state flags; a TComponentState is a bit mask of them.
enum TComponentStateItem : uint8_t {
  csLoading = 1,
  csReading = 2,
  csWriting = 4,
  csDestroying = 8,
  csDesigning = 16,
};
using TComponentState = uint8_t;

// A component may have an owner, which destroys it. A component destroyed
// first takes itself out of its owner's list.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* GetOwner() const { return FOwner; }
  int32_t GetComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  // Owned component by index 0..count-1; nullptr outside.
  TComponent* GetComponent(int32_t Index) const;
  // Owned component of this name (letter case ignored); nullptr when none.
  TComponent* FindComponent(const std::string& AName) const;

  const std::string& GetName() const { return FName; }
  virtual void SetName(const std::string& NewName);

  TComponentState GetComponentState() const { return FComponentState; }
  // Design-time state, as set by a form designer.
  void SetDesigning(bool Value);
  // Brackets the streaming-in of published properties: csLoading is set until Loaded.
  void BeginLoading();
  virtual void Loaded();

 protected:
  TComponentState FComponentState = 0;

 private:
  void Insert(TComponent* C);
  void Remove(TComponent* C);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
};

}  // namespace vrk
