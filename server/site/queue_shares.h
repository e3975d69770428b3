// Each client's and each network's share of the referee's queue: the requests it has waiting
// for a referee thread or being played, so that a crowd of clients cannot fill the queue an
// ordinary player's move waits in.
#pragma once

#include "server/http/client_address.h"

#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

class QueueShares {
  public:
    QueueShares(size_t per_client, size_t per_network);

    // One place in the queue, given back when the last copy of it goes.
    using Place = std::shared_ptr<const void>;
    // A place for one request of the client, or none when the client or its network holds
    // its share already. Thread-safe.
    Place take(const boost::asio::ip::address& client);

    // Clients and networks holding places now.
    size_t holders() const;

  private:
    void give_back(const ClientKey& client, const ClientKey& network);

    const size_t per_client_;
    const size_t per_network_;
    mutable std::mutex mutex_;
    std::unordered_map<ClientKey, size_t, ClientKeyHash> clients_;
    std::unordered_map<ClientKey, size_t, ClientKeyHash> networks_;
};
