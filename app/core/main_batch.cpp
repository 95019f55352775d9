// selectsql-batch: one selection run from the command line (see BatchMode.h).
#include "app/core/BatchMode.h"
#include "tools/FileWrite.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread has them blocked.
    BlockStopSignals();
    IgnoreFileSizeSignal();
    QCoreApplication application(argc, argv);
    return BatchMain(QCoreApplication::arguments().mid(1), std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
