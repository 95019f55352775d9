#pragma once
// Shared pieces of the batch program's tests: the program run as a separate
// process from a copy in a folder of its own (so that no settings file beside
// the built program, such as the demo's, is ever found), with French regional
// settings, and what it returned. Include after ProgramTestSupport.h.

#include "ProgramTestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <functional>
#include <memory>
#include <string>

namespace program_test {

struct ProcessResult
{
    int status = -1; // the exit status; -1 when the program did not end normally
    std::string out;
    QString err;
};

class BatchProgramTest : public ProgramTest
{
protected:
    static void SetUpTestSuite()
    {
        s_binDir = std::make_unique<QTemporaryDir>();
        const QString built =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../../app/selectsql-batch");
        s_program = s_binDir->filePath(QStringLiteral("selectsql-batch"));
        ASSERT_TRUE(QFile::copy(built, s_program)) << built.toStdString();
    }
    static void TearDownTestSuite() { s_binDir.reset(); }

    // Runs the program; `prepare` may adjust the process before it starts.
    static ProcessResult RunProgram(const QStringList& arguments,
                                    const std::function<void(QProcess&)>& prepare = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
        process.setProcessEnvironment(environment);
        if (prepare)
            prepare(process);
        process.start(s_program, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        ProcessResult result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    static inline QString s_program;
    static inline std::unique_ptr<QTemporaryDir> s_binDir;
};

} // namespace program_test
