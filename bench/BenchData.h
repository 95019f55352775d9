/*
 * Builds the benchmark data once per machine, by feeding a script to isql-fb, and provides a
 * reference fetch loop that reads a query's rows through the raw client API and discards them.
 * MakeData checks only whether the cache file exists, so the long insert loop runs just when the
 * file is missing. A failed script removes the partial file and ends the process. PlainFetch
 * attaches, starts a transaction, prepares and executes the query, binds one buffer per column and
 * fetches to the end, reading blob columns segment by segment. It returns the row count.
 */
#pragma once
// The benchmarks' data and their reference: 1,000,000 mixed rows (ten columns
// of every common kind, some nulls) and 100,000 rows with a short text blob,
// made once through the embedded engine and kept in /tmp/selectsql-bench; and
// a plain fetch-and-discard of an answer through the same client library.
#include "data/FbClientApi.h"
#include "data/FbDriver.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

inline const char* const kCacheFolder = "/tmp/selectsql-bench";
inline const char* const kCacheFile = "/tmp/selectsql-bench/bench-v1.fdb";
inline const char* const kMixedSql = "SELECT * FROM BENCH";
inline const char* const kBlobSql = "SELECT * FROM MEMOS";

// An unset variable gives an empty string rather than a null pointer.
inline std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The script goes to isql's standard input, which is then closed so that isql sees the end of the
// script. The wait has no timeout. Success needs both a normal exit and exit code 0, and the error
// output is printed only for a non-zero code. A non-empty `output` sends standard output to that
// file.
inline bool RunIsql(const QStringList& args, const std::string& input, const QString& output = {})
{
    QProcess isql;
    if (!output.isEmpty())
        isql.setStandardOutputFile(output);
    isql.start("isql-fb", args);
    isql.write(input.c_str());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    if (isql.exitCode() != 0)
        std::fprintf(stderr, "isql-fb: %s\n", isql.readAllStandardError().constData());
    return isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0;
}

inline void MakeData()
{
    // Only existence is checked, not content, so an existing file is reused as it is.
    if (QFile::exists(kCacheFile))
        return;
    std::printf("making the data once in %s ...\n", kCacheFile);
    std::fflush(stdout);
    // The shell's result is not checked: if the folder cannot be made, isql then fails to create
    // the database and the branch below exits.
    std::system((std::string("mkdir -p ") + kCacheFolder).c_str());
    const std::string script =
        std::string("CREATE DATABASE '") + kCacheFile +
        "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n"
        "CREATE TABLE BENCH (ID INTEGER NOT NULL, NOM VARCHAR(40), CODE CHAR(10),"
        " MONTANT NUMERIC(15,2), TAUX DOUBLE PRECISION, JOUR DATE, HEURE TIME,"
        " MOMENT TIMESTAMP, NOTE VARCHAR(20), GRAND BIGINT);\n"
        "CREATE TABLE MEMOS (ID INTEGER NOT NULL, TEXTE BLOB SUB_TYPE TEXT);\n"
        "COMMIT;\n"
        "SET TERM ^;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
        "  WHILE (I < 1000000) DO BEGIN\n"
        "    INSERT INTO BENCH VALUES (:I, 'Nom ' || :I || ' et prénom ' || MOD(:I, 97),\n"
        "      'C' || MOD(:I, 1000), CAST(:I * 1.37 - 5000 AS NUMERIC(15,2)), :I / 3.0e0,\n"
        "      DATEADD(MOD(:I, 20000) DAY TO DATE '1970-01-01'),\n"
        "      DATEADD(MOD(:I, 86400) SECOND TO TIME '00:00:00'),\n"
        "      DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'),\n"
        "      IIF(MOD(:I, 5) = 0, NULL, 'Note ' || MOD(:I, 20)),\n"
        "      IIF(MOD(:I, 3) = 0, NULL, :I * CAST(1000003 AS BIGINT)));\n"
        "    I = I + 1;\n"
        "  END\n"
        "  I = 0;\n"
        "  WHILE (I < 100000) DO BEGIN\n"
        "    INSERT INTO MEMOS VALUES (:I, 'Texte ' || :I || ' du mémo,' || ASCII_CHAR(13)"
        " || ASCII_CHAR(10) || 'sur deux lignes.');\n"
        "    I = I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ;^\n"
        "COMMIT;\n";
    // With -bail, isql stops at the first failing statement and exits non-zero. The partial
    // database is removed so that the next run builds it again from scratch.
    if (!RunIsql({"-q", "-bail"}, script)) {
        QFile::remove(kCacheFile);
        std::fprintf(stderr, "could not make the data\n");
        std::exit(1);
    }
}

// The reference: every row fetched through the client library and dropped
// (blobs read into one reused buffer).
inline size_t PlainFetch(const FbConnectOptions& options, const char* sql)
{
    const FbClientLibrary& api = FbClientLibrary::Load(options.libraryName);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    // The connection parameter block is a version byte followed by tag, length byte and bytes,
    // first for the user name and then for the password.
    std::string dpb{isc_dpb_version1, isc_dpb_user_name, static_cast<char>(options.user.size())};
    dpb += options.user;
    dpb += {isc_dpb_password, static_cast<char>(options.password.size())};
    dpb += options.password;
    api.attach_database(status, 0, options.database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    api.Check(status);
    isc_tr_handle tr = 0;
    // Read-committed with record versions, waiting on lock conflicts.
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                        isc_tpb_wait};
    api.start_transaction(status, &tr, 1, &db, static_cast<unsigned short>(sizeof tpb), tpb);
    api.Check(status);
    isc_stmt_handle stmt = 0;
    api.dsql_allocate_statement(status, &db, &stmt);
    api.Check(status);
    // Room for 64 column descriptions; prepare sets sqld to the real column count. The 0 passed
    // below means a null-terminated statement text, and 3 is the SQL dialect.
    std::vector<char> daMemory(XSQLDA_LENGTH(64));
    auto* da = reinterpret_cast<XSQLDA*>(daMemory.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 64;
    api.dsql_prepare(status, &tr, &stmt, 0, sql, 3, da);
    api.Check(status);
    std::vector<std::vector<char>> buffers(static_cast<size_t>(da->sqld));
    std::vector<short> indicators(static_cast<size_t>(da->sqld));
    for (int i = 0; i < da->sqld; ++i) {
        // The two extra bytes leave room for the length prefix that VARCHAR values carry ahead of
        // their sqllen bytes of text.
        buffers[static_cast<size_t>(i)].resize(static_cast<size_t>(da->sqlvar[i].sqllen) + 2);
        da->sqlvar[i].sqldata = buffers[static_cast<size_t>(i)].data();
        da->sqlvar[i].sqlind = &indicators[static_cast<size_t>(i)];
    }
    api.dsql_execute(status, &tr, &stmt, SQLDA_VERSION1, nullptr);
    api.Check(status);
    size_t rows = 0;
    char blobBuffer[8192];
    // A fetch returns 0 for each row; the end of the answer, or an error, returns something else
    // and ends the loop.
    while (api.dsql_fetch(status, &stmt, SQLDA_VERSION1, da) == 0) {
        ++rows;
        for (int i = 0; i < da->sqld; ++i) {
            const XSQLVAR& v = da->sqlvar[i];
            // The low bit of sqltype marks a nullable column, so only nullable columns have their
            // indicator read. Non-blob columns and null blobs are skipped.
            if ((v.sqltype & ~1) != SQL_BLOB || ((v.sqltype & 1) && *v.sqlind < 0))
                continue;
            isc_blob_handle blob = 0;
            ISC_QUAD id;
            std::memcpy(&id, v.sqldata, sizeof id);
            api.open_blob2(status, &db, &tr, &blob, &id, 0, nullptr);
            unsigned short got = 0;
            ISC_STATUS rc;
            // get_segment returns 0 for a whole segment and isc_segment for a partial one. Any
            // other result, including the end of the blob, stops the reading. Every segment lands
            // in the same buffer and is dropped.
            while ((rc = api.get_segment(status, &blob, &got, sizeof blobBuffer, blobBuffer)) == 0 ||
                   rc == isc_segment) {
            }
            api.close_blob(status, &blob);
        }
    }
    // The cleanup calls' statuses are not passed to Check.
    api.dsql_free_statement(status, &stmt, DSQL_drop);
    api.commit_transaction(status, &tr);
    api.detach_database(status, &db);
    return rows;
}

} // namespace bench
