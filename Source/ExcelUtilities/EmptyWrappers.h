#pragma once

// Wrappers declared for users of the module; they have no operations and nothing creates them.

#include "Source/ExcelUtilities/DispComponent.h"

class TCharacters : public TDispComponent {
public:
    using TDispComponent::TDispComponent;
};

class TTextFrame : public TDispComponent {
public:
    using TDispComponent::TDispComponent;
};

class TShape : public TDispComponent {
public:
    using TDispComponent::TDispComponent;
};

class TComment : public TDispComponent {
public:
    using TDispComponent::TDispComponent;
};
