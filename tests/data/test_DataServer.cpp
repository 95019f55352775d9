// The streamed CSV and the cancel from another thread through the loopback
// server (a program of its own, so that it never runs while another test
// stops the server).
#include "StreamAndCancelChecks.h"

using namespace stream_and_cancel;

namespace {

TEST(DataServer, StreamedCsvIsTheWholeCsv)
{
    auto db = FirebirdTestDb::OnServer();
    if (!db)
        GTEST_SKIP() << FirebirdTestDb::ServerSkipReason();
    CheckStreamedCsvIsTheWholeCsv(*db);
}

TEST(DataServer, AnotherThreadCancelsTheRunningStatement)
{
    auto db = FirebirdTestDb::OnServer();
    if (!db)
        GTEST_SKIP() << FirebirdTestDb::ServerSkipReason();
    CheckCancelFromAnotherThread(*db);
}

} // namespace
