#pragma once
// The Firebird client library's C API as the driver loads it: the one header
// of the program that includes the library's own (ibase.h). Only the driver
// (data/FbDriver.cpp) and measurements of the library itself use it; the
// driver's header (data/FbDriver.h) names FbClientLibrary without it.

#include "tools/AnsiText.h"

#include <ibase.h>

#include <string>

// The entry points of a loaded client library.
struct FbClientLibrary
{
    // The library of that file name, loaded once for the whole run; raises
    // "Impossible de charger <name>" when it cannot be loaded or lacks an
    // entry point.
    static const FbClientLibrary& Load(const std::string& fileName);

    decltype(&isc_attach_database) attach_database = nullptr;
    decltype(&isc_detach_database) detach_database = nullptr;
    decltype(&isc_start_transaction) start_transaction = nullptr;
    decltype(&isc_commit_transaction) commit_transaction = nullptr;
    decltype(&isc_commit_retaining) commit_retaining = nullptr;
    decltype(&isc_rollback_transaction) rollback_transaction = nullptr;
    decltype(&isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
    decltype(&isc_dsql_prepare) dsql_prepare = nullptr;
    decltype(&isc_dsql_describe) dsql_describe = nullptr;
    decltype(&isc_dsql_sql_info) dsql_sql_info = nullptr;
    decltype(&isc_dsql_execute) dsql_execute = nullptr;
    decltype(&isc_dsql_fetch) dsql_fetch = nullptr;
    decltype(&isc_dsql_free_statement) dsql_free_statement = nullptr;
    decltype(&isc_open_blob2) open_blob2 = nullptr;
    decltype(&isc_get_segment) get_segment = nullptr;
    decltype(&isc_close_blob) close_blob = nullptr;
    decltype(&fb_interpret) interpret = nullptr;

    // Raises the status vector's error as EDatabaseError when it holds one.
    void Check(const ISC_STATUS* status) const;
    // The message lines of a status vector, joined by line feeds.
    AnsiString StatusText(const ISC_STATUS* status) const;
};
