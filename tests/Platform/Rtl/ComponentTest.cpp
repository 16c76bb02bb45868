#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Rtl/Component.h"

namespace {

// Writes its name into a shared journal when it is destroyed.
class TJournalled : public TComponent {
 public:
  TJournalled(TComponent* AnOwner, std::string aName, std::vector<std::string>& aJournal)
      : TComponent(AnOwner), FName(std::move(aName)), FJournal(aJournal) {}
  ~TJournalled() override { FJournal.push_back(FName); }

 private:
  std::string FName;
  std::vector<std::string>& FJournal;
};

class TRefusing : public TComponent {
 public:
  explicit TRefusing(TComponent* AnOwner) : TComponent(AnOwner) { throw std::runtime_error("refused"); }
};

TEST(TComponent, OwnerDestroysItsComponentsLastCreatedFirstAndTheirsBeforeThem) {
  std::vector<std::string> journal;
  {
    auto root = std::make_unique<TJournalled>(nullptr, "root", journal);
    auto* first = CreateOwned<TJournalled>(*root, "first", journal);
    CreateOwned<TJournalled>(*first, "first.child", journal);
    auto* second = CreateOwned<TJournalled>(*root, "second", journal);
    EXPECT_EQ(root->GetComponentCount(), 2);
    EXPECT_EQ(root->GetComponent(0), first);
    EXPECT_EQ(root->GetComponent(1), second);
    EXPECT_EQ(second->GetOwner(), root.get());
    EXPECT_EQ(root->GetOwner(), nullptr);
    EXPECT_EQ(root->GetComponent(2), nullptr);
    EXPECT_EQ(root->GetComponent(-1), nullptr);
  }
  // The root's own destructor body runs first, then what it owns goes.
  EXPECT_EQ(journal, (std::vector<std::string>{"root", "second", "first", "first.child"}));
}

TEST(TComponent, DestroyingAComponentEarlyTakesItOutOfItsOwner) {
  std::vector<std::string> journal;
  {
    auto root = std::make_unique<TJournalled>(nullptr, "root", journal);
    auto* first = CreateOwned<TJournalled>(*root, "first", journal);
    auto* second = CreateOwned<TJournalled>(*root, "second", journal);
    DestroyComponent(first);
    EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
    ASSERT_EQ(root->GetComponentCount(), 1);
    EXPECT_EQ(root->GetComponent(0), second);
    DestroyComponent(nullptr);
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "root", "second"}));  // "first" only once
}

TEST(TComponent, AComponentWhoseConstructorFailsIsNotKeptByTheOwner) {
  TComponent owner(nullptr);
  EXPECT_THROW(CreateOwned<TRefusing>(owner), std::runtime_error);
  EXPECT_EQ(owner.GetComponentCount(), 0);
}

}  // namespace
