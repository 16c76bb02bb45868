#include "Platform/Rtl/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AnOwner) : FOwner(AnOwner)
{
    if (FOwner != nullptr) {
        FOwner->InsertComponent(this);
    }
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (FOwner != nullptr) {
        // Deleted directly rather than through DestroyComponent: the owner is told late, when
        // nothing but this base is left.
        FOwner->RemoveComponent(this);
    }
}

TComponent* TComponent::GetComponent(int anIndex) const noexcept
{
    if (anIndex < 0 || anIndex >= GetComponentCount()) {
        return nullptr;
    }
    return FComponents[static_cast<std::size_t>(anIndex)];
}

void TComponent::DestroyComponents() noexcept
{
    while (!FComponents.empty()) {
        TComponent* child = FComponents.back();
        FComponents.pop_back();
        child->FOwner = nullptr;
        Notification(child, TOperation::opRemove); // while the child is still whole
        delete child;
    }
}

void TComponent::Notification(TComponent*, TOperation) noexcept {}

void TComponent::InsertComponent(TComponent* aComponent)
{
    FComponents.push_back(aComponent);
    Notification(aComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* aComponent) noexcept
{
    // Searched from the end: children usually go in reverse order of creation.
    const auto found = std::find(FComponents.rbegin(), FComponents.rend(), aComponent);
    if (found != FComponents.rend()) {
        FComponents.erase(std::next(found).base());
        Notification(aComponent, TOperation::opRemove);
    }
}

void DestroyComponent(TComponent* aComponent) noexcept
{
    if (aComponent == nullptr) {
        return;
    }
    if (aComponent->FOwner != nullptr) {
        aComponent->FOwner->RemoveComponent(aComponent); // while it is still whole
        aComponent->FOwner = nullptr;
    }
    delete aComponent;
}
