/*
 * Checks how components own one another: the order in which an owner destroys what it holds, what
 * it is told on the way, and what remains after an early destruction or a failed construction. The
 * helper components write into a journal that the test passes in by reference, so the order of
 * entries is the order of events. The journal is declared outside the block that holds the
 * components, because they still write to it while they are being destroyed and the test reads it
 * afterwards.
 */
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
        : TComponent(AnOwner), FName(std::move(aName)), FJournal(aJournal)
    {}
    // The body runs before the base class destructor, so the name of an owner is written ahead of
    // the names of what it owns.
    ~TJournalled() override { FJournal.push_back(FName); }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
    std::vector<std::string>& FJournal;
};

// Writes every notification it receives as an owner into the journal: "insert", or "remove"
// with the name of the component (which must still be whole to give it).
class TListening : public TComponent {
public:
    explicit TListening(std::vector<std::string>& aJournal) : TComponent(nullptr), FJournal(aJournal) {}
    // Once this body ends, virtual calls on the object no longer reach the Notification below, so
    // children left to the base destructor would leave no "remove" entries.
    ~TListening() override { DestroyComponents(); } // its children go while it still listens

protected:
    void Notification(TComponent* AComponent, TOperation Operation) noexcept override
    {
        if (Operation == TOperation::opInsert) {
            FJournal.push_back("insert");
            return;
        }
        // The cast gives null once the TJournalled part of the component is gone, so a
        // notification sent too late shows in the journal as "(not whole)".
        const auto* whole = dynamic_cast<const TJournalled*>(AComponent);
        FJournal.push_back("remove " + (whole != nullptr ? whole->Name() : std::string("(not whole)")));
    }

private:
    std::vector<std::string>& FJournal;
};

class TRefusing : public TComponent {
public:
    // The TComponent base is already built with its owner when the body throws, so unwinding runs
    // the base destructor.
    explicit TRefusing(TComponent* AnOwner) : TComponent(AnOwner) { throw std::runtime_error("refused"); }
};

TEST(TComponent, OwnerDestroysItsComponentsLastCreatedFirstAndTheirsBeforeThem)
{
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
        // Two components fill the indexes 0 and 1; the index just past them and a negative one
        // give null.
        EXPECT_EQ(root->GetComponent(2), nullptr);
        EXPECT_EQ(root->GetComponent(-1), nullptr);
    }
    // The root's own destructor body runs first, then what it owns goes.
    EXPECT_EQ(journal, (std::vector<std::string>{"root", "second", "first", "first.child"}));
}

TEST(TComponent, DestroyingAComponentEarlyTakesItOutOfItsOwner)
{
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
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "root", "second"})); // "first" only once
}

TEST(TComponent, TheOwnerIsToldOfEachComponentItGainsAndOfEachOneBeforeItGoes)
{
    std::vector<std::string> journal;
    {
        TListening owner(journal);
        auto* first = CreateOwned<TJournalled>(owner, "first", journal);
        CreateOwned<TJournalled>(owner, "second", journal);
        DestroyComponent(first);
        EXPECT_EQ(journal, (std::vector<std::string>{"insert", "insert", "remove first", "first"}));
        // Emptied so that the last check sees what the owner's own destruction writes and nothing
        // earlier.
        journal.clear();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"remove second", "second"}));
}

TEST(TComponent, AComponentWhoseConstructorFailsIsNotKeptByTheOwner)
{
    TComponent owner(nullptr);
    EXPECT_THROW(CreateOwned<TRefusing>(owner), std::runtime_error);
    EXPECT_EQ(owner.GetComponentCount(), 0);
}

} // namespace
