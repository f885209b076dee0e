/*
 * Exercises Signal and ScopedConnection: call order, slots that leave when their connection is
 * destroyed, and slots that connect, disconnect, throw or emit again in the middle of a delivery.
 * Recorder joins a signal to a list of names, so many re-entrancy tests come down to comparing
 * that list with the expected order. The replaced global operator new counts heap allocations on
 * the current thread, but only while a test has countingAllocations switched on. Connections are
 * kept in named variables, since a ScopedConnection that is dropped takes its slot with it.
 */
#include "Platform/Core/Signal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Platform::Core::ScopedConnection;
using Platform::Core::Signal;

namespace {

// Allocations made on this thread while counting.
thread_local bool countingAllocations = false;
thread_local int allocations = 0;

}  // namespace

// A counting global allocator over malloc (GCC cannot tell that this operator new and delete pair up).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the allocator for the whole test program, so it keeps the standard contract: a non-null
// pointer even for zero bytes, and std::bad_alloc on failure.
void* operator new(std::size_t size) {
    if (countingAllocations) ++allocations;
    // malloc(0) may return null, which would look like running out of memory, so at least one byte
    // is requested.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
// The compiler may call the sized or the unsized form; both must end in free because the memory
// came from malloc.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// A signal whose slots record their names in call order.
struct Recorder {
    Signal<int> signal;
    std::vector<std::string> calls;
    // The slot captures this, so a Recorder must stay at its address while slots are connected.
    // The name is copied into the slot and does not depend on the caller's string.
    ScopedConnection connectNamed(const std::string& name) {
        return signal.connect([this, name](int) { calls.push_back(name); });
    }
};

}  // namespace

TEST(Signal, CallsSlotsInConnectionOrderWithTheArguments) {
    Signal<int, const std::string&> signal;
    std::vector<std::string> calls;
    auto a = signal.connect([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    auto b = signal.connect([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    signal.emit(7, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Signal, ConnectionDisconnectsWhenDestroyedAndFollowsMoves) {
    Recorder r;
    {
        auto first = r.connectNamed("first");
        // The move hands the slot over: first becomes empty, and only the destruction of moved at
        // the end of the block disconnects. That is why the emit inside the block records one call
        // and the one after it none.
        ScopedConnection moved = std::move(first);
        EXPECT_FALSE(first.isConnected());
        EXPECT_TRUE(moved.isConnected());
        r.signal.emit(0);
    }
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first"}));
    EXPECT_EQ(r.signal.slotCount(), 0u);
}

TEST(Signal, AssigningAConnectionDisconnectsTheOldSlot) {
    Recorder r;
    auto connection = r.connectNamed("old");
    // The new slot is connected before the assignment drops the old one, so for a moment the
    // signal holds both.
    connection = r.connectNamed("new");
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"new"}));
}

TEST(Signal, ReleasedConnectionStaysConnected) {
    Recorder r;
    // Without release() the temporary connection would disconnect its slot at the end of this
    // statement.
    r.connectNamed("kept").release();
    r.signal.emit(0);
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"kept", "kept"}));
}

TEST(Signal, SlotDisconnectingItselfDuringDelivery) {
    Recorder r;
    auto before = r.connectNamed("before");
    // Declared before the slot exists so that the lambda can refer to it; the real connection is
    // assigned afterwards.
    ScopedConnection self;
    self = r.signal.connect([&](int) {
        r.calls.push_back("self");
        self.disconnect();
    });
    auto after = r.connectNamed("after");
    r.signal.emit(0);
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"before", "self", "after", "before", "after"}));
}

TEST(Signal, SlotDestroyingItsOwnConnectionKeepsItsCapturesAliveUntilItReturns) {
    Signal<> signal;
    // Held through a pointer so that the slot can destroy its own connection rather than just
    // disconnect it.
    auto connection = std::make_unique<ScopedConnection>();
    std::string seen;
    *connection = signal.connect([&, text = std::string("captured text")] {
        // Destroys the connection while its slot is running. The text lives inside the slot's
        // closure, so freeing the closure at this point would leave the next line reading a dead
        // string.
        connection.reset();
        seen = text;  // the capture is still valid after the disconnect
    });
    signal.emit();
    EXPECT_EQ(seen, "captured text");
    EXPECT_EQ(signal.slotCount(), 0u);
}

TEST(Signal, SlotDisconnectingALaterSlotDuringDelivery) {
    Recorder r;
    ScopedConnection later;
    auto first = r.signal.connect([&](int) {
        r.calls.push_back("first");
        later.disconnect();
    });
    later = r.connectNamed("later");
    auto last = r.connectNamed("last");
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first", "last"}));
}

TEST(Signal, SlotDisconnectingAnEarlierSlotDuringDelivery) {
    Recorder r;
    auto earlier = r.connectNamed("earlier");
    auto second = r.signal.connect([&](int) {
        r.calls.push_back("second");
        // Runs in both deliveries; the second call finds the slot already disconnected and must do
        // nothing.
        earlier.disconnect();
    });
    r.signal.emit(0);
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"earlier", "second", "second"}));
}

TEST(Signal, SlotConnectedDuringDeliveryWaitsForTheNextEmit) {
    Recorder r;
    std::vector<ScopedConnection> added;
    auto adder = r.signal.connect([&](int) {
        r.calls.push_back("adder");
        // Each delivery connects one more slot. The second emit calls the slot added by the first
        // but not the one it adds itself, so "added" appears once.
        added.push_back(r.connectNamed("added"));
    });
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"adder"}));
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"adder", "adder", "added"}));
}

TEST(Signal, RecursiveEmitDeliversTheNestedValueToEverySlotFirst) {
    Signal<int> signal;
    std::vector<std::string> calls;
    auto a = signal.connect([&](int n) {
        calls.push_back("a" + std::to_string(n));
        // The nested emit runs to its end before the outer one goes on to b, giving a1, a2, b2,
        // b1. The test on n stops the recursion after one level.
        if (n == 1) signal.emit(2);
    });
    auto b = signal.connect([&](int n) { calls.push_back("b" + std::to_string(n)); });
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
}

TEST(Signal, DisconnectInNestedDeliveryAlsoStopsTheOuterOne) {
    Signal<int> signal;
    std::vector<std::string> calls;
    ScopedConnection b;
    auto a = signal.connect([&](int n) {
        calls.push_back("a" + std::to_string(n));
        if (n == 1) signal.emit(2);
        else b.disconnect();
    });
    b = signal.connect([&](int n) { calls.push_back("b" + std::to_string(n)); });
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2"}));
}

TEST(Signal, DestroyingTheSignalDuringDeliveryEndsIt) {
    auto signal = std::make_unique<Signal<>>();
    std::vector<std::string> calls;
    auto a = signal->connect([&] {
        calls.push_back("a");
        // Destroys the signal while its own emit is still on the stack; emit must then call no
        // further slot and touch no member of the signal.
        signal.reset();
    });
    auto b = signal->connect([&] { calls.push_back("b"); });
    signal->emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(b.isConnected());
    b.disconnect();  // harmless once the signal is gone
}

TEST(Signal, ConnectionOutlivingTheSignalIsHarmless) {
    ScopedConnection connection;
    {
        Signal<> signal;
        connection = signal.connect([] {});
        EXPECT_TRUE(connection.isConnected());
    }
    EXPECT_FALSE(connection.isConnected());
}

TEST(Signal, EmitAllocatesNothing) {
    Signal<int, const std::string&> signal;
    int total = 0;
    std::vector<ScopedConnection> connections;
    for (int i = 0; i < 8; ++i)
        connections.push_back(
            signal.connect([&total](int n, const std::string& text) { total += n + static_cast<int>(text.size()); }));
    // A long text makes a hidden copy of the argument show up as an allocation. It is built before
    // counting starts, as are the slots.
    const std::string text = "a text longer than the small-string buffer";
    countingAllocations = true;
    allocations = 0;
    signal.emit(1, text);
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(total, 8 * (1 + static_cast<int>(text.size())));
}

TEST(Signal, ASignalNobodyListensToAllocatesNothingUntilItsFirstSlot) {
    countingAllocations = true;
    allocations = 0;
    // std::optional keeps the signal inside itself, so construction, an emit without slots and
    // destruction can all be counted without an allocation by the test.
    std::optional<Signal<int>> signal(std::in_place);
    signal->emit(1);
    EXPECT_EQ(signal->slotCount(), 0U);
    signal.reset();
    countingAllocations = false;
    EXPECT_EQ(allocations, 0);

    // Having emitted with no slots must not stop a later first connection from working.
    Signal<int> later;
    later.emit(1);
    int received = 0;
    auto connection = later.connect([&received](int n) { received = n; });
    later.emit(5);
    EXPECT_EQ(received, 5);
    EXPECT_EQ(later.slotCount(), 1U);
}

TEST(Signal, SlotsDisconnectedDuringADeliveryLeaveWhenItEnds) {
    Recorder r;
    ScopedConnection second, third;
    auto first = r.signal.connect([&](int) {
        r.calls.push_back("first");
        second.disconnect();
        third.disconnect();
    });
    second = r.connectNamed("second");
    third = r.connectNamed("third");
    auto fourth = r.connectNamed("fourth");
    r.signal.emit(0);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first", "fourth"}));
    // Four slots were connected and two were dropped during the delivery.
    EXPECT_EQ(r.signal.slotCount(), 2u);
}

TEST(Signal, ASlotThatThrowsEndsTheDeliveryAndLeavesTheSignalWorking) {
    Recorder r;
    ScopedConnection later;
    bool fail = true;
    auto thrower = r.signal.connect([&](int) {
        // Disconnecting before the throw leaves a slot to be removed while the exception unwinds
        // through emit, so the clean-up cannot depend on a normal return.
        later.disconnect();
        if (fail) throw std::runtime_error("slot failed");
    });
    later = r.connectNamed("later");
    auto last = r.connectNamed("last");
    EXPECT_THROW(r.signal.emit(0), std::runtime_error);
    EXPECT_EQ(r.signal.slotCount(), 2u) << "the slot disconnected during the failed delivery is gone";
    fail = false;
    r.signal.emit(0);
    // The failed delivery never reached "last", so the single entry comes from the second emit.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"last"}));
}
