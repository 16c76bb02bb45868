// Component ownership: a component made with an owner is destroyed by that
// owner (last created first); destroying it earlier takes it out of its owner.
#pragma once

#include <utility>
#include <vector>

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

 private:
  void InsertComponent(TComponent* aComponent);
  void RemoveComponent(TComponent* aComponent) noexcept;

  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};

// Makes a component owned by anOwner; T's constructor takes the owner first.
// The owner destroys it (or DestroyComponent does, earlier).
template <class T, class... A>
T* CreateOwned(TComponent& anOwner, A&&... args) {
  return new T(&anOwner, std::forward<A>(args)...);
}

// Destroys an owned component before its owner does; null does nothing.
void DestroyComponent(TComponent* aComponent) noexcept;
