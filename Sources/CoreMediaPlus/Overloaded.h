#pragma once
// Overloaded{lambdas...}: one visitor for std::visit built from a lambda per alternative.

namespace CoreMediaPlus {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// Spelled out for compilers without deduction for aggregates (clang 14, used for fuzzing).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace CoreMediaPlus
