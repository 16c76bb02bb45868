#include "Platform/Rtl/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AnOwner) : FOwner(AnOwner) {
  if (FOwner != nullptr) {
    FOwner->InsertComponent(this);
  }
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner != nullptr) {
    FOwner->RemoveComponent(this);
  }
}

TComponent* TComponent::GetComponent(int anIndex) const noexcept {
  if (anIndex < 0 || anIndex >= GetComponentCount()) {
    return nullptr;
  }
  return FComponents[static_cast<std::size_t>(anIndex)];
}

void TComponent::DestroyComponents() noexcept {
  // Each child takes itself out of FComponents as it goes.
  while (!FComponents.empty()) {
    delete FComponents.back();
  }
}

void TComponent::InsertComponent(TComponent* aComponent) { FComponents.push_back(aComponent); }

void TComponent::RemoveComponent(TComponent* aComponent) noexcept {
  // Searched from the end: children usually go in reverse order of creation.
  const auto found = std::find(FComponents.rbegin(), FComponents.rend(), aComponent);
  if (found != FComponents.rend()) {
    FComponents.erase(std::next(found).base());
  }
}

void DestroyComponent(TComponent* aComponent) noexcept { delete aComponent; }
