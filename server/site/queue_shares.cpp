// Counts kept only while a client or network holds a place, so the tables hold no more than
// the queue does.
#include "server/site/queue_shares.h"

namespace {

// Decrements the key's count and erases the entry when it reaches zero, so a table holds only keys
// that have places now; a key with no entry is left alone rather than going below zero.
void lower(std::unordered_map<ClientKey, size_t, ClientKeyHash>& counts, const ClientKey& key) {
    const auto found = counts.find(key);
    if (found != counts.end() && --found->second == 0) {
        counts.erase(found);
    }
}

// Looks the key up without inserting it, as operator[] would; an absent key counts as zero.
size_t count_of(const std::unordered_map<ClientKey, size_t, ClientKeyHash>& counts,
                const ClientKey& key) {
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

} // namespace

QueueShares::QueueShares(size_t per_client, size_t per_network)
    : per_client_(per_client), per_network_(per_network) {}

QueueShares::Place QueueShares::take(const boost::asio::ip::address& client) {
    const ClientKey client_id = client_key(client);
    const ClientKey network_id = network_key(client);
    {
        const std::lock_guard lock(mutex_);
        // Both shares are checked before either count rises, so a refusal changes nothing. With
        // per_client 2, a client already holding two places is refused here.
        if (count_of(clients_, client_id) >= per_client_ ||
            count_of(networks_, network_id) >= per_network_) {
            return nullptr;
        }
        ++clients_[client_id];
        ++networks_[network_id];
    }
    // The pointer is this object and is never dereferenced; the deleter runs give_back once the
    // last copy is destroyed. It captures this, so QueueShares must outlive every Place it hands
    // out.
    return Place(static_cast<const void*>(this),
                 [this, client_id, network_id](const void*) { give_back(client_id, network_id); });
}

void QueueShares::give_back(const ClientKey& client, const ClientKey& network) {
    const std::lock_guard lock(mutex_);
    lower(clients_, client);
    lower(networks_, network);
}

// Counts distinct clients only; since entries are erased at zero, this is the number of clients
// holding places now.
size_t QueueShares::holders() const {
    const std::lock_guard lock(mutex_);
    return clients_.size();
}
