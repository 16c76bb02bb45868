#pragma once
// A formula compiled for evaluation: the syntax tree's postfix order kept, with sheets resolved to
// their positions and functions to their implementations, in instructions of 24 bytes and one
// allocation (two when it holds texts or arrays). The engine keeps this form only, never the tree:
// a million formulas cost tens of megabytes, not hundreds.

#include "Server/Calc/Operand.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wbs::calc {

enum class OpCode : std::uint8_t { Number, Text, Boolean, Error, Missing, Reference, Array, Unary, Binary, Function };

struct PackedArea {
    std::uint32_t firstRow;
    std::uint32_t lastRow;
    std::uint16_t firstColumn;
    std::uint16_t lastColumn;
    std::uint16_t firstSheet;
    std::uint16_t lastSheet;
};

struct Instruction {
    static constexpr std::uint32_t kUncomputed = 0xFFFFFFFF; // a function this engine does not compute

    OpCode code = OpCode::Missing;
    std::uint8_t detail = 0;  // the operator, the error code or the Boolean
    bool elementwise = false; // an operator inside an argument that takes arrays: ranges become arrays
    std::uint8_t unused = 0;
    std::uint16_t count = 0; // operands taken from the stack
    union {
        double number;
        std::uint32_t index; // Text and Array: into the constants; Function: into the function table
        PackedArea area;
    } payload{};
};
static_assert(sizeof(Instruction) == 24);

struct ProgramConstants {
    std::vector<std::string> texts;
    std::vector<ArrayValue> arrays;
};

struct Program {
    std::vector<Instruction> code;
    std::unique_ptr<ProgramConstants> constants;
    bool isVolatile = false;        // RAND, NOW, INDIRECT...: calculated at every recalculation
    bool dynamicReferences = false; // INDIRECT, OFFSET: reads cells its references do not name
    bool callsUncomputed = false;   // calls a function this engine does not compute
};

} // namespace wbs::calc
