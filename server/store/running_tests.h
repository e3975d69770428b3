// Where the referee keeps its running tests between requests: in the store, so that a test
// outlives a restart of the service and any of several services sharing the store can answer
// its next request. The state is the referee's own encoding, opaque here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A test holds a place while it runs. Once over it holds none and is kept for its result; once
// its result is stored it is kept, without its state, only to refuse that result again.
enum class TestPhase : int32_t { running = 0, over = 1, sent = 2 };

struct RunningTestRecord {
    std::string id;         // 32 lowercase hexadecimal digits from a cryptographic source
    std::string address;    // the client who started it, as the bounds count clients
    std::string network;    // the client's network, as the bounds count networks
    int32_t answered = 0;   // requests answered: the version a change must name
    std::string state;      // bytes, never shown to anyone
    int64_t touched_at = 0; // seconds since 1970, UTC, of its start or last answered request
    TestPhase phase = TestPhase::running;
    // The test's move allowance as the moment it is whole again, in milliseconds since 1970:
    // kept with the test, so that its pace is one whichever service plays it.
    int64_t pace_whole_at = 0;
    bool operator==(const RunningTestRecord&) const = default;
};

// How many running tests one client, one network and all clients together may hold.
struct TestBounds {
    int64_t per_address = 0;
    int64_t per_network = 0;
    int64_t in_all = 0;
};

enum class TestAdmission { admitted, address_full, network_full, service_full };

// Thread-safe: the referee's threads call it at once. Every call throws StoreError when the
// store fails. A test untouched since idle_before (seconds since 1970) is expired: it is
// neither found nor counted, and may be removed at any time. Only running tests count against
// the bounds.
class RunningTests {
  public:
    virtual ~RunningTests() = default;
    // Adds the test unless its address, its network or all clients already hold their bound's
    // running tests; two services sharing the store never admit more than the bounds between
    // them. Durable when it returns.
    virtual TestAdmission add(const RunningTestRecord& test, const TestBounds& bounds,
                              int64_t idle_before) = 0;
    virtual std::optional<RunningTestRecord> find(std::string_view id, int64_t idle_before) = 0;
    // Stores test's answered, state, touched_at, phase and pace if its stored answered is
    // still expected_answered; false when another request changed it first, or it has gone.
    // Durable when it returns, on the disk whatever the database's own defaults: an answered
    // request is never lost in a crash, so no other request can take its number.
    virtual bool replace(const RunningTestRecord& test, int32_t expected_answered) = 0;
    // Removes the expired tests; returns how many.
    virtual int64_t remove_idle(int64_t idle_before) = 0;
};
