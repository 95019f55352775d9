#pragma once
// Shared pieces of the batch program's tests: the program run as a separate
// process from a copy in a folder of its own (so that no settings file beside
// the built program, such as the demo's, is ever found), with French regional
// settings, and what it returned. Include after ProgramTestSupport.h.

#include "ProgramTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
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
        UseFrenchLocale(process);
        if (prepare)
            prepare(process);
        process.start(s_program, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        return Collect(process);
    }

    // The program's messages in French, whatever the machine's locale.
    static void UseFrenchLocale(QProcess& process)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
        process.setProcessEnvironment(environment);
    }

    // Status (-1 after a crash or a signal), standard output and standard
    // error of an ended process.
    static ProcessResult Collect(QProcess& process)
    {
        ProcessResult result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Starts the program, waits until `ready` answers true (at most a
    // minute, and never past the program's end), sends it `signal`, and
    // waits for its end.
    static ProcessResult RunAndSignal(const QStringList& arguments, int signal,
                                      const std::function<bool()>& ready)
    {
        QProcess process;
        UseFrenchLocale(process);
        process.start(s_program, arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        QElapsedTimer waited;
        waited.start();
        while (!ready() && waited.elapsed() < 60000 && !process.waitForFinished(20)) {
        }
        EXPECT_EQ(process.state(), QProcess::Running) << "ended before the signal";
        if (signal && process.state() == QProcess::Running)
            kill(static_cast<pid_t>(process.processId()), signal);
        EXPECT_TRUE(process.waitForFinished(120000));
        return Collect(process);
    }

    // True once `folder` holds a file that is not in `known` (the temporary
    // file of an answer being written).
    static std::function<bool()> NewFileIn(const QString& folder, const QStringList& known)
    {
        return [folder, known] {
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                if (!known.contains(name))
                    return true;
            return false;
        };
    }

    // True once `ms` milliseconds have passed since the call.
    static std::function<bool()> After(int ms)
    {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        return [timer, ms] { return timer->elapsed() >= ms; };
    }

    static inline QString s_program;
    static inline std::unique_ptr<QTemporaryDir> s_binDir;
};

} // namespace program_test
