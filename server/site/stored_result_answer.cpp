// A result link's answer once its row is read: its class's picture read while the store's
// writer stores it, the two joined in the page.
#include "server/site/stored_result_answer.h"

#include "server/pages/pages.h"
#include "server/pages/pictures.h"
#include "server/row/log_error.h"
#include "server/row/utf8_text.h"
#include "server/site/page_answer.h"

#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// A database out of reach comes back later than a busy one: a server's restart takes some
// seconds.
constexpr const char* unavailable_retry_seconds = "10";

// The class as read with the result added unless the read holds it: right whether the read
// comes before the result's commit or after it. Without bars when the class cannot be read;
// the result is stored all the same, and its page has no picture.
struct ClassPicture {
    AccuracyHistogram histogram;
    // Why the class could not be read: told once the store has answered, unless the database
    // is out of reach, which the store tells once for the whole outage.
    std::string read_failure;
};

ClassPicture class_picture(ResultsStore& store, const ResultRow& row) {
    ClassPicture picture;
    try {
        // A few bounded look-ups, whatever the class's spread.
        store.look_up_moves(row.settings, row.link_key, row.total_moves,
                            [&](MovesLookup& read, const ResultStanding& standing) {
                                WithResult with_it(read, row.total_moves, standing);
                                picture.histogram = accuracy_histogram(
                                    with_it, line_count(row.settings), row.total_moves);
                            });
    } catch (const std::exception& e) {
        ClassPicture none;
        none.read_failure = e.what();
        return none;
    }
    return picture;
}

// The answer once the store has decided: the player's own, never cached.
HttpAnswer stored_answer(const StoreOutcome& outcome, const AccuracyHistogram& picture) {
    switch (outcome.status) {
    case StoreStatus::stored:
        return page_answer(200, result_page(outcome.result, picture), Caching::none);
    case StoreStatus::busy:
        return error_answer(503, u8str(u8"Результат не сохранён."), Caching::none,
                            busy_retry_seconds);
    case StoreStatus::unavailable:
        return error_answer(503,
                            u8str(u8"Результат не сохранён: база результатов недоступна. "
                                  u8"Повторите позже."),
                            Caching::none, unavailable_retry_seconds);
    case StoreStatus::full:
        // 507, not 503: the place stays taken until an operator frees it, so there is no
        // moment to tell the client to try again.
        return error_answer(507,
                            u8str(u8"Результат не сохранён: место для результатов на сервере "
                                  u8"заполнено. Таблица рекордов открыта, как прежде."),
                            Caching::none);
    case StoreStatus::failed:
        break;
    }
    return error_answer(500, u8str(u8"Результат не сохранён."), Caching::none);
}

// The store's outcome, from its writer's thread, and the picture, from the serving thread,
// each at its own time: the second answers, once.
class PendingAnswer {
  public:
    explicit PendingAnswer(HttpReply reply) : reply_(std::move(reply)) {}

    void stored(StoreOutcome outcome) {
        std::unique_lock lock(mutex_);
        outcome_ = std::move(outcome);
        answer_if_ready(lock);
    }
    void drawn(ClassPicture picture) {
        std::unique_lock lock(mutex_);
        if (!answered_) {
            picture_ = std::move(picture);
            answer_if_ready(lock);
        }
    }
    // Not once the result was refused.
    bool picture_wanted() {
        const std::lock_guard lock(mutex_);
        return !answered_;
    }

  private:
    // A result not stored needs no picture. Once answered_ is set nothing writes the two
    // again, so they are read unlocked.
    void answer_if_ready(std::unique_lock<std::mutex>& lock) {
        if (answered_ || !outcome_ || (outcome_->status == StoreStatus::stored && !picture_)) {
            return;
        }
        answered_ = true;
        lock.unlock();
        if (picture_ && !picture_->read_failure.empty() &&
            outcome_->status != StoreStatus::unavailable) {
            log_error(picture_->read_failure);
        }
        reply_(stored_answer(*outcome_, picture_ ? picture_->histogram : AccuracyHistogram{}));
    }

    HttpReply reply_;
    std::mutex mutex_;
    std::optional<StoreOutcome> outcome_;
    std::optional<ClassPicture> picture_;
    bool answered_ = false;
};

} // namespace

void store_and_answer(ResultsStore& store, const ResultRow& row, const HttpReply& reply) {
    const auto pending = std::make_shared<PendingAnswer>(reply);
    store.store_async(row, std::time(nullptr),
                      [pending](StoreOutcome outcome) { pending->stored(std::move(outcome)); });
    if (pending->picture_wanted()) {
        pending->drawn(class_picture(store, row));
    }
}
