#pragma once
// Builds a syntax tree in postfix order, as a parser or a token reader meets its parts: leaves are
// appended as they come, and an operator or a call takes the operands built last. The builder
// keeps the sizes of the operands not yet taken, so each node's subtree size is known at once.

#include "Server/Formula/SyntaxTree.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace wbs::formula {

class TreeBuilder {
public:
    // A leaf made in place: its payload is the only thing moved.
    template <typename Payload>
    void Leaf(NodeKind aKind, Payload&& aPayload)
    {
        Node& node = mTree.nodes.emplace_back();
        node.kind = aKind;
        node.payload = std::forward<Payload>(aPayload);
        mOperandSizes.push_back(1);
    }

    void Leaf(Node aNode)
    {
        aNode.subtreeSize = 1;
        aNode.operandCount = 0;
        mTree.nodes.push_back(std::move(aNode));
        mOperandSizes.push_back(1);
    }

    // Appends aNode over the last anOperandCount operands; false (and nothing appended) when fewer
    // are pending.
    bool Apply(Node aNode, std::size_t anOperandCount)
    {
        if (anOperandCount > mOperandSizes.size() || anOperandCount > 0xFFFF)
            return false;
        std::uint32_t size = 1;
        for (std::size_t i = 0; i < anOperandCount; ++i) {
            size += mOperandSizes.back();
            mOperandSizes.pop_back();
        }
        aNode.operandCount = static_cast<std::uint16_t>(anOperandCount);
        aNode.subtreeSize = size;
        mTree.nodes.push_back(std::move(aNode));
        mOperandSizes.push_back(size);
        return true;
    }

    std::size_t PendingOperands() const { return mOperandSizes.size(); }

    // The index of the root of the pending operand anIndexFromTop places below the last (0: the
    // last one); anIndexFromTop < PendingOperands().
    std::size_t PendingRoot(std::size_t anIndexFromTop) const
    {
        std::size_t end = mTree.nodes.size();
        for (std::size_t i = 0; i < anIndexFromTop; ++i)
            end -= mOperandSizes[mOperandSizes.size() - 1 - i];
        return end - 1;
    }

    const SyntaxTree& Tree() const { return mTree; }

    // The finished tree; valid only when exactly one operand is pending.
    SyntaxTree Take()
    {
        mOperandSizes.clear();
        return std::move(mTree);
    }

    // The same in storage of its exact size; the builder keeps its own storage for the next tree,
    // so a builder reused for many trees allocates each tree once.
    SyntaxTree TakeExact()
    {
        SyntaxTree tree;
        tree.nodes.assign(std::make_move_iterator(mTree.nodes.begin()), std::make_move_iterator(mTree.nodes.end()));
        Clear();
        return tree;
    }

    void Clear()
    {
        mTree.nodes.clear();
        mOperandSizes.clear();
    }

    void Reserve(std::size_t aNodes) { mTree.nodes.reserve(aNodes); }

private:
    SyntaxTree mTree;
    std::vector<std::uint32_t> mOperandSizes;
};

} // namespace wbs::formula
