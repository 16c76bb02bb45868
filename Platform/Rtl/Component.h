// Component ownership: a component made with an owner is destroyed by that
// owner (last created first); destroying it earlier takes it out of its owner.
// The owner hears of both through Notification, so it can forget a component it
// keeps a reference to before that reference dangles.
#pragma once

#include <utility>
#include <vector>

enum class TOperation { opInsert, opRemove };

class TComponent {
public:
    explicit TComponent(TComponent* AnOwner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* GetOwner() const noexcept { return FOwner; }
    int GetComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
    // The owned component at anIndex (0 is the first created); nullptr when out of range.
    TComponent* GetComponent(int anIndex) const noexcept;

protected:
    // Destroys every owned component now, last created first. A derived class may
    // call this in its destructor when its children must go before its own members.
    void DestroyComponents() noexcept;

    // Called on the owner when AComponent becomes one of its own (opInsert, from
    // AComponent's construction: it is not built yet) and just before it is destroyed
    // by its owner or by DestroyComponent (opRemove). While the owner is itself being
    // destroyed, only the override of the class whose destructor runs is reached.
    // Does nothing unless overridden.
    virtual void Notification(TComponent* AComponent, TOperation Operation) noexcept;

private:
    friend void DestroyComponent(TComponent* aComponent) noexcept;
    void InsertComponent(TComponent* aComponent);
    void RemoveComponent(TComponent* aComponent) noexcept;

    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
};

// Makes a component owned by anOwner; T's constructor takes the owner first.
// The owner destroys it (or DestroyComponent does, earlier).
template <class T, class... A>
T* CreateOwned(TComponent& anOwner, A&&... args)
{
    return new T(&anOwner, std::forward<A>(args)...);
}

// Destroys an owned component before its owner does; null does nothing.
void DestroyComponent(TComponent* aComponent) noexcept;
