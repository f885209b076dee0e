// Connections kept from one pass over a set of objects to the next.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OrvantaAPI/Playback/KeptConnections.h"
#include "Platform/Core/Signal.h"

namespace {

using OrvantaAPI::KeptConnections;

struct Watched {
    Platform::Core::Signal<> changed;
};

class KeptConnectionsTest : public ::testing::Test {
protected:
    // One pass over `objects`, counting the connections made and the announcements heard.
    void pass(const std::vector<std::shared_ptr<Watched>>& objects) {
        kept.beginPass();
        for (const auto& object : objects)
            kept.keep(object, [&](KeptConnections::Connections& connections) {
                ++connectionsMade;
                connections.push_back(object->changed.connect([this] { ++heard; }));
            });
        kept.endPass();
    }

    KeptConnections kept;
    int connectionsMade = 0;
    int heard = 0;
};

TEST_F(KeptConnectionsTest, APassConnectsOnlyNewcomersAndLetsGoOfTheGone) {
    auto a = std::make_shared<Watched>(), b = std::make_shared<Watched>(), c = std::make_shared<Watched>();
    pass({a, b});
    EXPECT_EQ(connectionsMade, 2);
    pass({a, b, c});
    EXPECT_EQ(connectionsMade, 3) << "a and b kept their connections";
    EXPECT_EQ(kept.size(), 3u);

    pass({b, c});
    EXPECT_EQ(kept.size(), 2u);
    a->changed.emit();
    EXPECT_EQ(heard, 0) << "a left the set and is no longer heard";
    b->changed.emit();
    c->changed.emit();
    EXPECT_EQ(heard, 2) << "each kept object is heard once, not once per pass";
}

TEST_F(KeptConnectionsTest, AnObjectReplacedAtTheSameAddressIsConnectedAnew) {
    auto first = std::make_shared<Watched>();
    const void* address = first.get();
    pass({first});
    // The object goes without a pass noticing; a new one may take its address.
    first.reset();
    auto second = std::make_shared<Watched>();
    pass({second});
    EXPECT_EQ(connectionsMade, 2) << (second.get() == address ? "same address" : "another address");
    second->changed.emit();
    EXPECT_EQ(heard, 1);
}

}  // namespace
