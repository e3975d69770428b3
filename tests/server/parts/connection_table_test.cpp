// The connection table on its own: which connection makes room for a newcomer, and when a
// newcomer is refused, step by step against bounds small enough to reach.
#include "server/http/connection_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Step kinds: open and request admit a newcomer, busy calls Place::busy and reads true as
// "served", idle hands the connection back to waiting, and end destroys the Place.
enum class Do { open, busy, idle, end, request };

struct Step {
    Do what;
    const char* name;
    // When this is null, the step acts on an already admitted name; run parses "::" instead only
    // because make_address needs some text.
    const char* address; // for open and request
    // open and request: "refused", or the names closed to make room ("-" for none), in order;
    // busy: "served" or "closed".
    const char* expected;
};

struct Scenario {
    const char* what;
    std::vector<Step> steps;
};

// Three connections in all, two a client, two a network (10.0.N.0/24).
const ConnectionBounds bounds{3, 2, 2};

// Each scenario gets a fresh table, so counts never carry over between scenarios. Places are kept
// by name so that later steps can reach them.
void run(const Scenario& scenario) {
    ConnectionTable table(bounds);
    std::map<std::string, std::optional<ConnectionTable::Place>> places;
    std::string closed;
    for (const Step& step : scenario.steps) {
        const std::string where = std::string(scenario.what) + ", " + step.name;
        const auto address = boost::asio::ip::make_address(step.address ? step.address : "::");
        switch (step.what) {
        case Do::open:
        case Do::request: {
            // closed collects only the close callbacks run during this one admission, so it is
            // cleared first; the expected text therefore never includes connections closed by
            // earlier steps.
            closed.clear();
            std::optional<ConnectionTable::Place> place =
                step.what == Do::open
                    ? table.admit_connection(client_key(address), network_key(address),
                                             [&closed, name = std::string(step.name)] {
                                                 // Names are appended in the order their callbacks
                                                 // ran, separated by spaces, which is the form the
                                                 // expected strings use.
                                                 closed += (closed.empty() ? "" : " ") + name;
                                             })
                    : table.admit_request(client_key(address), network_key(address));
            // A nullopt place prints "refused", an admission that ran no callback prints "-", and
            // otherwise the printout is the names closed.
            const std::string got = !place ? "refused" : closed.empty() ? "-" : closed;
            EXPECT_EQ(got, step.expected) << where;
            // Refused newcomers are not stored, so a later step naming one would make at() throw
            // std::out_of_range; the scenarios only refer to admitted names.
            if (place) {
                places.emplace(step.name, std::move(place));
            }
            break;
        }
        case Do::busy:
            EXPECT_EQ(places.at(step.name)->busy() ? "served" : "closed",
                      std::string(step.expected))
                << where;
            break;
        case Do::idle:
            places.at(step.name)->idle();
            break;
        case Do::end:
            // Erasing destroys the Place, which gives its counts back; the "place given back"
            // scenario relies on this running only once even for a connection already closed.
            places.erase(step.name);
            break;
        }
    }
}

// Bounds are 3 in total, 2 per client and 2 per network. In the first scenario a1 turns busy and
// then idle, so a2 has been idle longest and is closed for a3. a1 is busy again when a4 arrives,
// which leaves a3 as the only idle choice.
TEST(ConnectionTable, ANewcomerWithoutRoomClosesTheConnectionIdleLongestWithinTheBound) {
    const Scenario scenarios[] = {
        {"a client over its bound closes its own connection idle longest",
         {{Do::open, "a1", "10.0.0.1", "-"},
          {Do::open, "a2", "10.0.0.1", "-"},
          // a1 served a request, so it fell idle after a2
          {Do::busy, "a1", nullptr, "served"},
          {Do::idle, "a1", nullptr, nullptr},
          {Do::open, "a3", "10.0.0.1", "a2"},
          {Do::busy, "a2", nullptr, "closed"},
          {Do::busy, "a1", nullptr, "served"},
          {Do::open, "a4", "10.0.0.1", "a3"}}},
        {"a network over its bound closes the idle longest of any of its clients",
         {{Do::open, "a1", "10.0.0.1", "-"},
          {Do::open, "b1", "10.0.0.2", "-"},
          {Do::open, "c1", "10.0.0.3", "a1"},
          {Do::open, "d1", "10.0.1.1", "-"}}},
        {"the total over its bound closes the idle longest of anyone",
         {{Do::open, "a1", "10.0.0.1", "-"},
          {Do::open, "b1", "10.0.1.1", "-"},
          {Do::open, "c1", "10.0.2.1", "-"},
          {Do::busy, "a1", nullptr, "served"},
          {Do::open, "d1", "10.0.3.1", "b1"},
          {Do::open, "e1", "2001:db8::1", "c1"}}},
        {"a place given back leaves room without closing anyone",
         {{Do::open, "a1", "10.0.0.1", "-"},
          {Do::open, "a2", "10.0.0.1", "-"},
          {Do::end, "a1", nullptr, nullptr},
          {Do::open, "a3", "10.0.0.1", "-"},
          // a2 is closed for a4 and then ends: counted once, not twice
          {Do::open, "a4", "10.0.0.1", "a2"},
          {Do::end, "a2", nullptr, nullptr},
          {Do::open, "a5", "10.0.0.1", "a3"}}},
    };
    for (const Scenario& scenario : scenarios) {
        run(scenario);
    }
}

// A busy connection is passed over, and when nothing idle is left in the bound that is full, the
// newcomer is refused. b1 fails on its network's bound even though its own client has none open.
TEST(ConnectionTable, BusyConnectionsAreNeverClosedForANewcomerWhoIsThenRefused) {
    const Scenario scenarios[] = {
        {"a client whose connections are all busy",
         {{Do::open, "a1", "10.0.0.1", "-"},
          {Do::open, "a2", "10.0.0.1", "-"},
          {Do::busy, "a1", nullptr, "served"},
          {Do::busy, "a2", nullptr, "served"},
          {Do::open, "a3", "10.0.0.1", "refused"},
          {Do::open, "b1", "10.0.0.2", "refused"},
          {Do::open, "c1", "10.0.1.1", "-"},
          // a busy connection back to waiting is idle again, and makes room
          {Do::idle, "a2", nullptr, nullptr},
          {Do::open, "a4", "10.0.0.1", "a2"}}},
        {"a full total whose idle connection is the only one left",
         {{Do::open, "a1", "10.0.0.1", "-"},
          {Do::open, "b1", "10.0.1.1", "-"},
          {Do::open, "c1", "10.0.2.1", "-"},
          {Do::busy, "a1", nullptr, "served"},
          {Do::busy, "b1", nullptr, "served"},
          {Do::open, "d1", "10.0.3.1", "c1"},
          {Do::busy, "d1", nullptr, "served"},
          {Do::open, "e1", "10.0.4.1", "refused"}}},
    };
    for (const Scenario& scenario : scenarios) {
        run(scenario);
    }
}

// Requests count against the client and network bounds but not the total. After d1 there are four
// requests live against a total of 3, yet connection e1 closes no one.
TEST(ConnectionTable, RequestsFromBehindAFrontServerCountPerClientAndNetworkOnly) {
    run({"requests",
         {{Do::request, "a1", "10.0.0.1", "-"},
          {Do::request, "a2", "10.0.0.1", "-"},
          {Do::request, "a3", "10.0.0.1", "refused"},
          {Do::request, "b1", "10.0.0.2", "refused"},
          {Do::end, "a1", nullptr, nullptr},
          {Do::request, "b2", "10.0.0.2", "-"},
          // not in the total: more requests than the total's three, from other networks
          {Do::request, "c1", "10.0.1.1", "-"},
          {Do::request, "d1", "10.0.2.1", "-"},
          {Do::open, "e1", "10.0.3.1", "-"}}});
}

// remembered() is the number of clients plus networks the table still holds. A total of 100 keeps
// that bound out of the way, while the client bound of 2 forces a3 to close a1.
TEST(ConnectionTable, ForgetsAClientAndANetworkOnceTheirLastPlaceIsGivenBack) {
    ConnectionTable table({100, 2, 4});
    const auto connect = [&table](const char* text) {
        const auto address = boost::asio::ip::make_address(text);
        return table.admit_connection(client_key(address), network_key(address), [] {});
    };
    // Two clients of 10.0.0.0/24 and one of 2001:db8:1::/48.
    std::optional<ConnectionTable::Place> a1 = connect("10.0.0.1");
    std::optional<ConnectionTable::Place> a2 = connect("10.0.0.1");
    std::optional<ConnectionTable::Place> b1 = connect("10.0.0.2");
    std::optional<ConnectionTable::Place> c1 = connect("2001:db8:1:2::1");
    ASSERT_TRUE(a1 && a2 && b1 && c1);
    EXPECT_EQ(table.remembered(), 3u + 2u);
    {
        const auto address = boost::asio::ip::make_address("203.0.113.9");
        std::optional<ConnectionTable::Place> request =
            table.admit_request(client_key(address), network_key(address));
        ASSERT_TRUE(request);
        EXPECT_EQ(table.remembered(), 4u + 3u);
    }
    EXPECT_EQ(table.remembered(), 3u + 2u) << "a request's client and network, once served";
    // a1 is closed to make room for a3, then ends: the client stays for a2 and a3.
    std::optional<ConnectionTable::Place> a3 = connect("10.0.0.1");
    ASSERT_TRUE(a3);
    EXPECT_FALSE(a1->busy());
    a1.reset();
    EXPECT_EQ(table.remembered(), 3u + 2u);
    a2.reset();
    a3.reset();
    EXPECT_EQ(table.remembered(), 2u + 2u) << "10.0.0.1 forgotten, its network kept for b1";
    b1.reset();
    EXPECT_EQ(table.remembered(), 1u + 1u);
    c1.reset();
    EXPECT_EQ(table.remembered(), 0u);
}

} // namespace
