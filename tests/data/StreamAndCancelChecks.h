#pragma once
// Checks run on both the embedded engine and the loopback server: the
// streamed CSV against the whole export, and a statement cancelled from
// another thread. The server's runs are in test_DataServer.cpp, which holds
// the server's lock.

#include "data/DataSetUtils.h"
#include "data/FbDriver.h"
#include "support/FirebirdTestDb.h"
#include "tools/RegionalSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace stream_and_cancel {

// Every kind of value, accented 8-bit text, ";" and quotes, a text blob with
// a line break of its own, nulls; and a long answer past the first part
// handed to the writer.
inline const char* const kStreamScript =
    "CREATE TABLE ELEVE (ID INTEGER, NOM VARCHAR(30), CLASSE CHAR(4), NOTE NUMERIC(5,2), NE DATE,"
    " VU TIMESTAMP, TAUX DOUBLE PRECISION, GROS BIGINT, REMARQUE BLOB SUB_TYPE TEXT);"
    "INSERT INTO ELEVE VALUES (1, 'Dupont', '6A', 12.5, '2014-03-09', '2026-12-07 14:05:00', 0.25,"
    " 9000000000, NULL);"
    "INSERT INTO ELEVE VALUES (2, 'L\xe9vy;Bl\xe9', NULL, NULL, NULL, '2026-12-07 00:00:00', NULL, NULL,"
    " 'dit \"oui\"');"
    "INSERT INTO ELEVE VALUES (3, NULL, 'B', -3.25, '2013-12-31', NULL, -1.5, -7,"
    " 'ligne 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'ligne 2');";

inline std::string WholeCsv(TTarnClientDataSet& ds, const AnsiString& sql, const CsvOptions& options)
{
    ds.OpenSQL(sql);
    std::string bytes;
    WriteDataSetCsv(
        ds,
        [&](std::string_view part) {
            bytes += part;
            return true;
        },
        options);
    ds.Close();
    return bytes;
}

inline void CheckStreamedCsvIsTheWholeCsv(FirebirdTestDb& db)
{
    db.Run(kStreamScript);
    db.Run(kCountingProcedure);
    auto connection = db.NewConnection();
    connection->KeepConnection = true;
    TTarnClientDataSet ds(nullptr, connection.get());
    const char* const queries[] = {
        "SELECT * FROM ELEVE ORDER BY ID",
        "SELECT * FROM ELEVE WHERE ID < 0",
        "SELECT I, 'ligne ; \"' || I AS TEXTE, I * 0.5 AS MOITIE FROM COUNTING(60000)",
    };
    CsvOptions plain, utf8, quoted;
    utf8.utf8 = true;
    utf8.bom = true;
    quoted.quote = true;
    quoted.utf8 = true;
    for (const char* regional : {"C", "fr_FR"}) {
        SetRegional(RegionalSettingsForLocale(regional));
        for (const char* sql : queries) {
            for (const CsvOptions* options : {&plain, &utf8, &quoted}) {
                SCOPED_TRACE(std::string(regional) + " " + sql + " utf8=" + std::to_string(options->utf8) +
                             " quote=" + std::to_string(options->quote));
                const std::string whole = WholeCsv(ds, sql, *options);
                std::string streamed;
                size_t parts = 0;
                size_t progress = 0;
                ds.OnFetchProgress = [&](size_t records) { progress = records; };
                StreamQueryCsv(
                    ds, sql,
                    [&](std::string_view part) {
                        streamed += part;
                        ++parts;
                        return true;
                    },
                    *options);
                ds.OnFetchProgress = nullptr;
                EXPECT_EQ(streamed, whole);
                EXPECT_FALSE(ds.Active());
                if (std::string_view(sql).find("60000") != std::string_view::npos) {
                    EXPECT_GT(parts, 1u);
                    EXPECT_EQ(progress, 57344u) << "the last multiple of 4096 records";
                }
            }
        }
    }
    SetRegional(RegionalSettingsForLocale("C"));

    // The query's own error reaches the caller unchanged; a refused write
    // is the stream's write error.
    try {
        StreamQueryCsv(ds, "SELECT NOPE FROM ELEVE", [](std::string_view) { return true; });
        ADD_FAILURE() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message().rfind("Dynamic SQL Error", 0), 0u) << e.Message();
    }
    try {
        StreamQueryCsv(ds, "SELECT * FROM ELEVE", [](std::string_view) { return false; });
        ADD_FAILURE() << "no error";
    } catch (const EMirvaneError& e) {
        EXPECT_EQ(e.Message(), Ansi("Erreur d'écriture dans le flux"));
    }
    EXPECT_FALSE(ds.Active());
}

// Another thread cancels the running statement, as a canceller does:
// repeatedly until the statement has ended. Both a statement that hands over
// rows one call at a time and one that works inside a single long call (an
// aggregate over the whole procedure) end as cancelled; the connection then
// serves the next query, and a cancel with nothing running does nothing.
inline void CheckCancelFromAnotherThread(FirebirdTestDb& db)
{
    db.Run(kCountingProcedure);
    auto connection = db.NewConnection();
    connection->KeepConnection = true;
    EXPECT_FALSE(connection->CancelOperation()) << "nothing attached";

    for (const char* sql :
         {"SELECT I FROM COUNTING(2000000000)", "SELECT COUNT(*) FROM COUNTING(2000000000)"}) {
        SCOPED_TRACE(sql);
        std::atomic<bool> done{false};
        std::atomic<int> accepted{0};
        std::thread canceller([&] {
            while (!done.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (connection->CancelOperation())
                    ++accepted;
            }
        });
        TTarnClientDataSet ds(nullptr, connection.get());
        bool cancelled = false;
        try {
            ds.OpenSQL(sql);
        } catch (const EDatabaseError& e) {
            cancelled = e.Cancelled();
            EXPECT_TRUE(cancelled) << e.Message();
            EXPECT_EQ(e.Message(), "operation was cancelled");
        }
        done.store(true);
        canceller.join();
        EXPECT_TRUE(cancelled);
        EXPECT_GE(accepted.load(), 1);
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.RecordCount(), 0);
        EXPECT_TRUE(connection->Connected());
        EXPECT_FALSE(connection->CancelOperation()) << "nothing running";
        TTarnClientDataSet count(nullptr, connection.get());
        count.OpenSQL("SELECT COUNT(*) FROM COUNTING(3)");
        EXPECT_EQ(count.Fields(0).AsString(), "3");
    }
}

} // namespace stream_and_cancel
