// A result link's answer once its row is read: stored, with its page and its class's picture,
// or why not.
#pragma once

#include "server/http/http_server.h"
#include "server/row/result_row.h"
#include "server/store/results_store.h"

// A browser that met a busy store may try again this many seconds later.
constexpr const char* busy_retry_seconds = "2";

// Stores row and answers with its page. The picture is read on the calling thread while the
// store's writer stores the row, and whichever ends last answers; a row not stored is answered
// at once.
void store_and_answer(ResultsStore& store, const ResultRow& row, const HttpReply& reply);
