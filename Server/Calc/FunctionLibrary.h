#pragma once
// The functions this engine computes, by their canonical (upper-case) name. The formula front end
// knows every function of the file format's table; a known one that is missing here gives #NAME?
// when it is entered.

#include "Server/Calc/CallContext.h"
#include "Server/Calc/Operand.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace wbs::calc {

using FunctionImplementation = Operand (*)(CallContext& aContext, std::span<Operand> anArguments);

struct FunctionSpec {
    std::string_view name;
    std::uint8_t minArguments = 0;
    std::uint8_t maxArguments = 255;
    FunctionImplementation implementation = nullptr;
    bool isVolatile = false;        // recalculated at every recalculation
    bool dynamicReferences = false; // makes references from values (INDIRECT, OFFSET)
};

// The function's index in the table, or nothing when it is not computed here.
std::optional<std::uint32_t> FindFunction(std::string_view aName);
const FunctionSpec& FunctionAt(std::uint32_t anIndex);
std::span<const FunctionSpec> ComputedFunctions();

// Each family of functions lists its own in a file of its own.
std::span<const FunctionSpec> MathFunctions();
std::span<const FunctionSpec> StatisticsFunctions();
std::span<const FunctionSpec> LogicFunctions();
std::span<const FunctionSpec> InformationFunctions();
std::span<const FunctionSpec> TextFunctions();
std::span<const FunctionSpec> LookupFunctions();
std::span<const FunctionSpec> DateFunctions();

} // namespace wbs::calc
