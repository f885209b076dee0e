#pragma once
// A total order on times for sorting and keyed containers.
//
// `Rational`'s own `<` treats the invalid value as neither less nor greater than anything, which is
// not a strict weak order; sorting with it is undefined. Here every valid time comes first, in value
// order, and the invalid value comes after all of them.

#include "TimelineKit/CommonTypes.h"

namespace TimelineKit {

inline bool timeOrderedBefore(const Rational& a, const Rational& b) {
    if (a.isValid() != b.isValid()) return a.isValid();
    return a.isValid() && a < b;
}

/// The later of two ends, the invalid value standing for none.
inline Rational laterEnd(const Rational& a, const Rational& b) {
    if (!b.isValid()) return a;
    if (!a.isValid()) return b;
    return a < b ? b : a;
}

struct TimeOrder {
    bool operator()(const Rational& a, const Rational& b) const { return timeOrderedBefore(a, b); }
};

}  // namespace TimelineKit
