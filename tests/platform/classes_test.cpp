/*
 * Tests component ownership, state flags and persistent assignment. TTracked bumps a shared
 * counter in its destructor, so a test can see exactly when an owner frees what it owns. TValue
 * copies another TValue's V and passes any other source to the base Assign, which is expected to
 * throw EConvertError naming both classes.
 */
#include <gtest/gtest.h>

#include "platform/classes.h"
#include "platform/errors.h"

using namespace vrk;

namespace {

class TTracked : public TComponent {
 public:
  TTracked(TComponent* owner, int* destroyed) : TComponent(owner), FDestroyed(destroyed) {}
  ~TTracked() override { ++*FDestroyed; }

 private:
  int* FDestroyed;
};

class TValue : public TPersistent {
 public:
  int V = 0;
  void Assign(const TPersistent* Source) override {
    if (auto* s = dynamic_cast<const TValue*>(Source)) {
      V = s->V;
      return;
    }
    TPersistent::Assign(Source);
  }
};

class TOther : public TPersistent {};

}  // namespace

TEST(Component, OwnerDestroysWhatItOwnsAndChildLeavesOwnerWhenDeletedFirst) {
  int destroyed = 0;
  {
    TComponent owner(nullptr);
    auto* a = new TTracked(&owner, &destroyed);
    auto* b = new TTracked(&owner, &destroyed);
    a->SetName("Alpha");
    b->SetName("beta");
    EXPECT_EQ(owner.GetComponentCount(), 2);
    // Lookup ignores case: "ALPHA" finds the component named "Alpha", and an unknown name gives
    // nullptr.
    EXPECT_EQ(owner.FindComponent("ALPHA"), a);
    EXPECT_EQ(owner.FindComponent("gamma"), nullptr);
    EXPECT_EQ(a->GetOwner(), &owner);
    // Deleting a child first takes it off its owner's list, so b moves to index 0 and index 1
    // gives nullptr.
    delete a;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(owner.GetComponentCount(), 1);
    EXPECT_EQ(owner.GetComponent(0), b);
    EXPECT_EQ(owner.GetComponent(1), nullptr);
  }
  // Leaving the scope destroys owner, which deletes the remaining b.
  EXPECT_EQ(destroyed, 2);
}

TEST(Component, DesigningAndLoadingStates) {
  TComponent c(nullptr);
  EXPECT_EQ(c.GetComponentState(), 0);
  c.SetDesigning(true);
  c.BeginLoading();
  EXPECT_TRUE(c.GetComponentState() & csDesigning);
  EXPECT_TRUE(c.GetComponentState() & csLoading);
  // Loaded clears only the loading flag; designing stays set until SetDesigning(false).
  c.Loaded();
  EXPECT_FALSE(c.GetComponentState() & csLoading);
  c.SetDesigning(false);
  EXPECT_EQ(c.GetComponentState(), 0);
}

TEST(Persistent, AssignCopiesKnownClassesAndRefusesOthers) {
  TValue a, b;
  a.V = 7;
  b.Assign(&a);
  EXPECT_EQ(b.V, 7);
  TOther o;
  try {
    b.Assign(&o);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TValue");
  }
  // A null source is refused with the same error as an unrelated class.
  EXPECT_THROW(b.Assign(nullptr), EConvertError);
}
