#pragma once
// Overloaded{lambdas...}: one visitor for std::visit built from a lambda per alternative.

namespace CoreMediaPlus {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace CoreMediaPlus
